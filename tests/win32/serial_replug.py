#!/usr/bin/env python3
"""Runs the Windows serial replug test under Wine as a device on a pseudo-terminal behind the
prefix's COM link: it streams frames in bursts, as a device whose adapter gathers them, and
whenever the test asks (a file named unplug in the shared folder, which it removes) it pulls the
device out (closes the device end and removes the link) and plugs a new one in under the same
COM name. Usage: serial_replug.py WINE TEST.exe; needs WINEPREFIX."""

import os
import subprocess
import sys
import tempfile
import time
import tty

PORT = 42
FRAMES_PER_BURST = 8


def plug(link):
    """A new pseudo-terminal behind `link`; returns its device end."""
    device, program = os.openpty()
    tty.setraw(program)
    name = os.ttyname(program)
    os.close(program)
    os.symlink(name, link)
    os.set_blocking(device, False)
    return device


def frame(counter):
    """Frame `counter`: readings of different lengths and signs, and the counter."""
    readings = ("%g" % (((counter * 37 + field * 11) % 2001 - 1000) / 8) for field in range(8))
    return b"!%s,%d\r\n" % (",".join(readings).encode(), counter)


def main():
    wine, test = sys.argv[1:3]
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % PORT)
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, VELTRAD_REPLUG_FOLDER="Z:" + folder, VELTRAD_REPLUG_PORT=str(PORT))
        if os.path.lexists(link):
            os.unlink(link)  # left by a run that was killed
        device = plug(link)
        run = subprocess.Popen([wine, test], env=env)
        request = os.path.join(folder, "unplug")
        counter = 0
        while run.poll() is None:
            if os.path.exists(request):
                # Taken before the device goes, so the test's next request is a new one.
                os.unlink(request)
                # Gone with its node, as an unplugged adapter's: the number may go to another
                # program's pseudo-terminal meanwhile.
                os.close(device)
                os.unlink(link)
                time.sleep(0.3)
                device = plug(link)
            burst = b"".join(frame(counter + n) for n in range(1, FRAMES_PER_BURST + 1))
            counter += FRAMES_PER_BURST
            try:
                os.write(device, burst)
            except OSError:
                pass  # nobody has the port open, or its buffer is full
            time.sleep(0.02)
        os.close(device)
        os.unlink(link)
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
