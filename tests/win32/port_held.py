#!/usr/bin/env python3
"""The Windows program's port held by another Wine program, as a serial monitor holds it: the
program must say why it cannot connect where a user of the desktop program looks, in veltrad.log
beside its settings (the same line as the tray tip's reason), and connect by itself once the
other program lets go. Usage: port_held.py WINE VELTRAD.exe HOLD_PORT.exe; needs WINEPREFIX."""

import os
import subprocess
import sys
import tempfile
import time
import tty

PORT = 46  # COM46: a link of its own, beside the ones the other tests use
DEADLINE = 180  # seconds: Wine starts slowly on a busy machine
REASON = "COM%d is in use by another program" % PORT


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def text_of(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read()
    except FileNotFoundError:
        return ""


def main():
    wine, program, hold_port = sys.argv[1:4]
    link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % PORT)
    near, far = os.openpty()
    tty.setraw(far)
    if os.path.lexists(link):
        os.unlink(link)  # left by a run that was killed
    os.symlink(os.ttyname(far), link)
    holder = run = None
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "veltrad.log")
        try:
            holder = subprocess.Popen([wine, hold_port, str(PORT)], stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, text=True)
            assert holder.stdout.readline().strip() == "held", "the holder did not take the port"
            with open(os.path.join(folder, "veltrad.ini"), "w") as settings:
                settings.write("[param]\ncomID=%d\n[emulation]\nappMode=0\n" % PORT)
            run = subprocess.Popen([wine, program], cwd=folder, stderr=subprocess.DEVNULL)
            wait_for(lambda: REASON in text_of(log), "the reason in veltrad.log")
            # Once, however many times the program tries again meanwhile.
            time.sleep(3)
            assert text_of(log).count(REASON) == 1, text_of(log)

            holder.stdin.close()
            holder.wait(timeout=DEADLINE)
            holder = None
            # The program takes the port within its next attempt: a try to hold it then fails.
            def taken_by_program():
                tried = subprocess.run([wine, hold_port, str(PORT)], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       check=False)
                return tried.returncode == 1
            wait_for(taken_by_program, "the program to take the freed port")
            print(text_of(log), end="")
            return 0
        finally:
            for process in (holder, run):
                if process is not None:
                    process.kill()
                    process.wait()
            os.unlink(link)
            os.close(near)
            os.close(far)


if __name__ == "__main__":
    sys.exit(main())
