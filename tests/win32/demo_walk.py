#!/usr/bin/env python3
"""The Windows program's demo under Wine: no device on the port, and the walker inside the
program walks.

The folder's settings name a COM port the prefix lacks. The program runs with --demo and --osc
(to a socket of this test), and must walk forward within the deadline, as the demo's walker
steps on, stands and walks; it is then closed from outside (taskkill). The demo ran in the
folder demo with settings of its own in VR mode, said so in its log there, and left the user's
settings untouched.
Usage: demo_walk.py WINE VELTRAD.exe; needs WINEPREFIX."""

import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

PORT = 45  # a COM port no test links in the prefix
USER_SETTINGS = b"[param]\r\ncomID=%d\r\n[emulation]\r\nappMode=1\r\n" % PORT
FORWARD = "/input/Vertical"
# A forward speed that only a walk under way reaches (the default walkSpeedFB is 0.25).
WALKING_SPEED = 0.1
DEADLINE = 120  # seconds, Wine's start and the demo's empty platform and standing included


def osc_string(data, at):
    """The padded OSC string at `at` and where the next field starts."""
    end = data.index(b"\0", at)
    return data[at:end].decode(), (end + 4) & ~3


def forward_speeds(sock):
    """The forward speeds in the datagrams waiting on `sock`."""
    speeds = []
    while True:
        try:
            data = sock.recv(512)
        except BlockingIOError:
            return speeds
        address, at = osc_string(data, 0)
        tags, at = osc_string(data, at)
        if address == FORWARD and tags == ",f":
            speeds.append(struct.unpack(">f", data[at:at + 4])[0])


def main():
    wine, program = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder, \
            socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(("127.0.0.1", 0))
        sock.setblocking(False)
        with open(os.path.join(folder, "veltrad.ini"), "wb") as settings:
            settings.write(USER_SETTINGS)
        osc = "--osc=127.0.0.1:%d" % sock.getsockname()[1]
        run = subprocess.Popen([wine, program, "--demo", osc], cwd=folder)
        try:
            top = 0.0
            deadline = time.monotonic() + DEADLINE
            while top <= WALKING_SPEED and time.monotonic() < deadline:
                top = max([top] + forward_speeds(sock))
                time.sleep(0.05)
            subprocess.run([wine, "taskkill", "/im", os.path.basename(program)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            code = run.wait(timeout=DEADLINE)
            run = None
        finally:
            if run is not None:
                run.kill()

        demo = os.path.join(folder, "demo")
        with open(os.path.join(folder, "veltrad.ini"), "rb") as settings:
            user_settings = settings.read()
        with open(os.path.join(demo, "veltrad.ini"), "rb") as settings:
            demo_settings = settings.read()
        with open(os.path.join(demo, "veltrad.log"), encoding="utf-8") as log:
            log_text = log.read()
        print(log_text, end="")
        failures = []
        if code != 0:
            failures.append("the program ended with %d" % code)
        if top <= WALKING_SPEED:
            failures.append("the demo did not walk (top forward speed %f)" % top)
        if user_settings != USER_SETTINGS:
            failures.append("the user's settings changed: %r" % user_settings)
        if b"appMode=0\r\n" not in demo_settings:
            failures.append("the demo's settings are not in VR mode: %r" % demo_settings)
        if ("no device on port %d" % PORT) not in log_text or \
                "demo with a simulated walker" not in log_text:
            failures.append("the log does not say the demo started")
        for failure in failures:
            print("FAILED: " + failure)
        print("top forward speed %f" % top)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
