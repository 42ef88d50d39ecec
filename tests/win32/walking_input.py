#!/usr/bin/env python3
"""Runs the Windows walking input test under Wine: the program under test reads one COM port of
the prefix and the test writes device frames into another; both are pseudo-terminals, and this
script carries the bytes from the test's to the program's. While the program has its port open,
a file named opened is in the shared folder, so the test knows when the platform is listened to.
A file named signal there, holding KILL, STOP or CONT, has that signal sent to the program's Wine
process (a SIGKILL is a death Windows has no word for), and is taken away once it went out.
Usage: walking_input.py WINE TEST.exe PROGRAM.exe; needs WINEPREFIX."""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import tty

PROGRAM_PORT = 44
DEVICE_PORT = 45


def link_pty(link):
    """A raw pseudo-terminal behind `link`; returns its other end. The linked end is closed
    here, so the other end reports a hang-up until somebody opens the link."""
    near, far = os.openpty()
    tty.setraw(far)
    name = os.ttyname(far)
    os.close(far)
    if os.path.lexists(link):
        os.unlink(link)  # left by a run that was killed
    os.symlink(name, link)
    os.set_blocking(near, False)
    return near


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def program_processes(program):
    """The Linux processes of the program's Wine processes, without its guardian: Wine shows
    each one's Windows command line, which names the program by its Windows path."""
    name = windows_path(program).lower().encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as file:
                command = file.read().lower()
        except OSError:
            continue
        if name in command and b"--run-as-guardian" not in command:
            found.append(int(entry))
    return found


def send_requested_signal(folder, program):
    request = os.path.join(folder, "signal")
    try:
        with open(request) as file:
            name = file.read().strip()
    except FileNotFoundError:
        return
    for pid in program_processes(program):
        os.kill(pid, getattr(signal, "SIG" + name))
    os.unlink(request)


def main():
    wine, test, program = sys.argv[1:4]
    devices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    links = [os.path.join(devices, "com%d" % port) for port in (PROGRAM_PORT, DEVICE_PORT)]
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, VELTRAD_WALK_FOLDER=windows_path(folder),
                   VELTRAD_WALK_PROGRAM=windows_path(program),
                   VELTRAD_WALK_PROGRAM_PORT=str(PROGRAM_PORT),
                   VELTRAD_WALK_DEVICE_PORT=str(DEVICE_PORT))
        to_program, from_test = (link_pty(link) for link in links)
        run = subprocess.Popen([wine, test], env=env)
        opened = False
        poller = select.poll()
        poller.register(to_program, select.POLLIN)
        poller.register(from_test, select.POLLIN)
        while run.poll() is None:
            ready = dict(poller.poll(10))
            send_requested_signal(folder, program)
            listened = not ready.get(to_program, 0) & select.POLLHUP
            if listened != opened:
                opened = listened
                mark = os.path.join(folder, "opened")
                if opened:
                    open(mark, "w").close()
                else:
                    os.unlink(mark)
            try:
                if ready.get(from_test, 0) & select.POLLIN:
                    os.write(to_program, os.read(from_test, 4096))
                if ready.get(to_program, 0) & select.POLLIN:
                    os.read(to_program, 4096)  # the program writes nothing the test needs
            except OSError:
                pass  # an end that nobody has open, or a full buffer: the frame is lost
            if any(event & select.POLLHUP for event in ready.values()):
                time.sleep(0.01)  # a closed end stays readable as hung up: no busy loop
        for near, link in zip((to_program, from_test), links):
            os.close(near)
            os.unlink(link)
        return run.returncode


if __name__ == "__main__":
    sys.exit(main())
