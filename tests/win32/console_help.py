#!/usr/bin/env python3
"""The Windows program's --help and --version as a user sees them in a terminal: the program is
of the windows subsystem, so nothing but its own console writing reaches a terminal that is no
file or pipe. Runs it under Wine on a pseudo-terminal, started directly and from cmd (whose
console the program attaches to), and reads what the terminal shows.
Usage: console_help.py WINE PROGRAM.exe; needs WINEPREFIX."""

import os
import pty
import select
import subprocess
import sys
import time


def terminal_output(command):
    """What `command` writes on a pseudo-terminal that is its standard input, output and error."""
    near, far = pty.openpty()
    run = subprocess.Popen(command, stdin=far, stdout=far, stderr=far, close_fds=True)
    os.close(far)
    shown = b""
    deadline = time.monotonic() + 120
    # Wine's helper processes may keep the terminal open after the program ended: once it has
    # ended, what it wrote is read until the terminal stays quiet for a second.
    quiet_since = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([near], [], [], 0.1)
        if not ready:
            if run.poll() is not None:
                quiet_since = quiet_since or time.monotonic()
                if time.monotonic() - quiet_since > 1.0:
                    break
            continue
        quiet_since = None
        try:
            chunk = os.read(near, 4096)
        except OSError:  # every writer closed the terminal
            break
        if not chunk:
            break
        shown += chunk
    run.wait(timeout=60)
    os.close(near)
    return shown.decode("utf-8", "replace")


def main():
    wine, program = sys.argv[1:3]
    failures = []
    for how, command in (("directly", [wine, program]),
                         ("from cmd", [wine, "cmd", "/c", program])):
        shown = terminal_output(command + ["--help"])
        for wanted in ("usage: veltrad", "--version", "--osc", "--demo", "COMN"):
            if wanted not in shown:
                failures.append("--help %s lacks %r:\n%s" % (how, wanted, shown))
        for unwanted in ("--gamepad", "--input", "uinput"):
            if unwanted in shown:
                failures.append("--help %s lists the Linux option %r" % (how, unwanted))
        shown = terminal_output(command + ["--version"])
        if "veltrad " not in shown:
            failures.append("--version %s shows nothing:\n%s" % (how, shown))
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
