#!/usr/bin/env python3
"""The Windows program's OSC output under Wine, heard by liblo's oscdump on Linux.

veltrad-sim (a native build: VELTRAD_TEST_SIM) plays the platform on a pseudo-terminal behind the
COM link of the Wine prefix: empty, a walk, standing, then walking again. The program runs with
--osc, its settings file naming localhost and oscdump's port, and is closed from outside (taskkill,
which asks its windows to close) during the second walk. The forward speed must rise as the walk
gets going, every axis must be told 0 (three times) when the walk stops and again at the exit, and
every value must be a number from -1 to 1. oscdump's lines are printed at the end.
Usage: osc_walk.py WINE VELTRAD.exe; needs WINEPREFIX and VELTRAD_TEST_SIM."""

import math
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

PORT = 44  # COM44: a link of its own, beside the ones the other tests use
AXES = ("/input/Vertical", "/input/Horizontal", "/input/LookHorizontal")
ZEROS_THREE_TIMES = [(address, 0.0) for _ in range(3) for address in AXES]
# Seconds of each gait; the last is kept until the end. The program zeroes the cells half a second
# after it opens the port, with nobody on the platform.
SCENARIO = "3 empty\n10 walk\n4 stand\n1 walk\n"
# A forward speed that only a walk under way reaches (the default walkSpeedFB is 0.25).
WALKING_SPEED = 0.1
DEADLINE = 120  # seconds for each part of the walk, Wine's start included


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def osc_float(address, value):
    """An OSC message with one float, written here independently of the program's writer."""
    def padded(text):
        data = text.encode()
        return data + b"\0" * (4 - len(data) % 4)
    return padded(address) + padded(",f") + struct.pack(">f", value)


class OscDump:
    """oscdump on a free local port, its lines in a file."""

    def __init__(self, folder):
        self.port = free_udp_port()
        self.path = os.path.join(folder, "oscdump.txt")
        with open(self.path, "wb") as out:
            self.process = subprocess.Popen(["oscdump", "-L", str(self.port)], stdout=out)
        self.marker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.marker.bind(("127.0.0.1", 0))

    def messages(self):
        """(address, value) of every message heard so far; the receipt time left off."""
        heard = []
        with open(self.path) as lines:
            for line in lines:
                fields = line.split()
                if len(fields) == 4 and line.endswith("\n"):
                    heard.append((fields[1], float(fields[3])))
        return heard

    def hears(self, marker):
        """Sends `marker` until it is heard: oscdump listens, and has heard all sent before."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            self.marker.sendto(osc_float(marker, 1.0), ("127.0.0.1", self.port))
            time.sleep(0.1)
            if any(address == marker for address, _ in self.messages()):
                return True
        return False

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.marker.close()


def wait_for(condition, what):
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def program_messages(dump):
    return [m for m in dump.messages() if m[0] in AXES]


def walks(messages, speed=0.0):
    """Whether `messages` move forward faster than `speed` (oscdump prints six decimals, so a
    speed below 0.0000005 reads as 0)."""
    return any(address == AXES[0] and value > speed for address, value in messages)


def first_step_index(messages):
    return next((i for i, (address, value) in enumerate(messages)
                 if address == AXES[0] and value > 0), None)


def stop_index(messages):
    """Where every axis is told 0, three times, for the first time after a walk got going."""
    going = next((i for i, (address, value) in enumerate(messages)
                  if address == AXES[0] and value > WALKING_SPEED), None)
    if going is None:
        return None
    return next((i for i in range(going, len(messages) - 8)
                 if messages[i:i + 9] == ZEROS_THREE_TIMES), None)


def check(messages):
    """The walk, the stop and the exit in what oscdump heard; returns the failures."""
    failures = []
    if not all(math.isfinite(value) and -1 <= value <= 1 for _, value in messages):
        failures.append("a value beyond -1 to 1 or not finite")
    # The start: every axis 0, three times, as the app was told nothing yet.
    if messages[:9] != ZEROS_THREE_TIMES:
        failures.append("the start is not three zeros on every axis")
    stop = stop_index(messages)
    if stop is None:
        return failures + ["the first walk did not stop"]
    walk = first_step_index(messages)
    # The speed rises as the pace builds up (by at most 2 per second, scaled by walkSpeedFB 0.25).
    speeds = [value for address, value in messages[walk:stop] if address == AXES[0]]
    if not (speeds[0] < max(speeds) / 2 and WALKING_SPEED < max(speeds) <= 0.25):
        failures.append("the forward speed does not rise from a creep to a walk: %s" % speeds)
    if not walks(messages[stop + 9:]):
        failures.append("the second walk did not move")
    # The exit during the second walk: every axis 0, three times, the last thing said.
    last_speed = [value for address, value in messages[:-9] if address == AXES[0]][-1]
    if messages[-9:] != ZEROS_THREE_TIMES or last_speed <= 0:
        failures.append("the exit during a walk is not three zeros on every axis")
    return failures


def main():
    wine, program = sys.argv[1:3]
    simulator = os.environ["VELTRAD_TEST_SIM"]
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    with tempfile.TemporaryDirectory() as folder:
        scenario = os.path.join(folder, "walk-stop-walk.txt")
        with open(scenario, "w") as script:
            script.write(SCENARIO)

        dump = OscDump(folder)
        sim = None
        run = None
        try:
            assert dump.hears("/ready"), "oscdump did not start"
            with open(os.path.join(folder, "veltrad.ini"), "w") as settings:
                # VR mode, which types no keys; the OSC destination, switched on by --osc.
                settings.write("[param]\ncomID=%d\n[emulation]\nappMode=0\n"
                               "[osc]\nenabled=0\nhost=localhost\nport=%d\n" % (PORT, dump.port))
            link = os.path.join(dosdevices, "com%d" % PORT)
            if os.path.lexists(link):
                os.unlink(link)  # left by a run that was killed
            sim = subprocess.Popen([simulator, "--port", str(PORT), "--scenario", scenario],
                                   cwd=dosdevices, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL)
            wait_for(lambda: os.path.exists(link), "the simulator's COM link")
            run = subprocess.Popen([wine, program, "--osc"], cwd=folder)

            wait_for(lambda: walks(program_messages(dump), WALKING_SPEED), "the first walk")
            wait_for(lambda: stop_index(program_messages(dump)) is not None, "the stop")
            stopped = len(program_messages(dump))
            # Well under way, so that the walk does not stop again by itself before the exit.
            wait_for(lambda: walks(program_messages(dump)[stopped:], WALKING_SPEED),
                     "the second walk")
            subprocess.run([wine, "taskkill", "/im", os.path.basename(program)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            code = run.wait(timeout=DEADLINE)
            run = None
            assert code == 0, "the program ended with %d" % code
            assert dump.hears("/end"), "oscdump stopped hearing"

            failures = check(program_messages(dump))
            for failure in failures:
                print("FAILED: " + failure)
            return 1 if failures else 0
        finally:
            with open(dump.path) as log:
                sys.stdout.write(log.read())
            if run is not None:
                run.kill()
            if sim is not None:
                sim.terminate()
                sim.wait()
            dump.stop()


if __name__ == "__main__":
    sys.exit(main())
