#!/usr/bin/env python3
"""Runs the Windows serial replug test under Wine as a device on a pseudo-terminal behind the
prefix's COM link: it streams frames, and whenever the test asks (a file unplug-N in the
shared folder) it pulls the device out (closes the device end and removes the link) and plugs a
new one in under the same COM name. Usage: serial_replug.py WINE TEST.exe; needs WINEPREFIX."""

import os
import subprocess
import sys
import tempfile
import time
import tty

PORT = 42


def plug(link):
    """A new pseudo-terminal behind `link`; returns its device end."""
    device, program = os.openpty()
    tty.setraw(program)
    name = os.ttyname(program)
    os.close(program)
    os.symlink(name, link)
    os.set_blocking(device, False)
    return device


def main():
    wine, test = sys.argv[1:3]
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % PORT)
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, VELTRAD_REPLUG_FOLDER="Z:" + folder, VELTRAD_REPLUG_PORT=str(PORT))
        if os.path.lexists(link):
            os.unlink(link)  # left by a run that was killed
        device = plug(link)
        run = subprocess.Popen([wine, test], env=env)
        cycle = 0
        counter = 0
        while run.poll() is None:
            if os.path.exists(os.path.join(folder, "unplug-%d" % cycle)):
                # Gone with its node, as an unplugged adapter's: the number may go to another
                # program's pseudo-terminal meanwhile.
                os.close(device)
                os.unlink(link)
                time.sleep(0.3)
                device = plug(link)
                cycle += 1
            counter += 1
            try:
                os.write(device, b"!1,2,3,4,5,6,7,8,%d\r\n" % counter)
            except OSError:
                pass  # nobody has the port open, or its buffer is full
            time.sleep(0.02)
        os.close(device)
        os.unlink(link)
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
