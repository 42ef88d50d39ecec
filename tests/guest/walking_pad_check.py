#!/usr/bin/env python3
"""The virtual devices in a real kernel: the program walks on the simulated platform with the
gamepad on and its keys through uinput, and this reads what the kernel's event devices carry,
as games and desktops read them. Runs inside the QEMU guest of scripts/test-guest; every wait has
a deadline."""

import argparse
import os
import select
import signal
import subprocess
import sys
import threading
import time

import evdev
from evdev import ecodes

PAD = "Veltrad walking pad"
KEYBOARD = "Veltrad keyboard"
POINTER = "Veltrad pointer"
DISPLAY = ":5"
WORK = "/tmp/walk"


class Failed(Exception):
    pass


class EventLog:
    """Every event of the program's virtual devices, with the kernel's time stamps, read on a
    thread of its own; a device that goes away is noted with the time it went."""

    def __init__(self, devices):
        self.lock = threading.Lock()
        self.events = []  # (seconds, device name, type, code, value)
        self.gone = {}
        self.devices = {device.fd: device for device in devices}
        self.names = {device.fd: device.name for device in devices}
        self.running = True
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while self.running and self.devices:
            ready, _, _ = select.select(list(self.devices), [], [], 0.05)
            for fd in ready:
                device = self.devices[fd]
                try:
                    for event in device.read():
                        if event.type != ecodes.EV_SYN:
                            with self.lock:
                                self.events.append((event.timestamp(), self.names[fd],
                                                    event.type, event.code, event.value))
                except OSError:
                    with self.lock:
                        self.gone[self.names[fd]] = time.time()
                    del self.devices[fd]

    def stop(self):
        self.running = False
        self.thread.join(2)

    def snapshot(self):
        with self.lock:
            return list(self.events)

    def value(self, name, kind, code, at=None):
        """The last value of one axis or key at time `at` (now when None); 0 before any."""
        value = 0
        for t, device, event_type, event_code, event_value in self.snapshot():
            if at is not None and t > at:
                break
            if device == name and event_type == kind and event_code == code:
                value = event_value
        return value

    def first(self, predicate, after):
        for event in self.snapshot():
            if event[0] > after and predicate(*event[1:]):
                return event
        return None

    def mean(self, name, kind, code, start, end):
        """The time-weighted mean of one axis between two times."""
        total = 0.0
        value = self.value(name, kind, code, start)
        t = start
        for when, device, event_type, event_code, event_value in self.snapshot():
            if when <= start or device != name or event_type != kind or event_code != code:
                continue
            if when >= end:
                break
            total += value * (when - t)
            t, value = when, event_value
        total += value * (end - t)
        return total / (end - start)


def wait_for(what, condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.01)
    raise Failed("no " + what + " within %.0f s" % seconds)


def stop_process(process, how=signal.SIGTERM, seconds=10):
    if process is None or process.poll() is not None:
        return process.returncode if process else None
    process.send_signal(how)
    try:
        return process.wait(seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        return process.wait(5)


class Walk:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.passed = 0
        self.marks = []
        self.sim = None
        self.program = None
        self.xvfb = None
        self.probe = None
        self.log = None
        self.t0 = time.time()

    def mark(self, what):
        self.marks.append((time.time(), what))
        print("guest: %7.3f s  %s" % (time.time() - self.t0, what), flush=True)

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failures.append(what)
            print("guest: FAILED: " + what, flush=True)

    def pad(self, code, at=None):
        return self.log.value(PAD, ecodes.EV_ABS, code, at)

    def walking_now(self, seconds=10):
        """Waits until the left stick walks forward: a stop is measured from walking."""
        wait_for("walking forward", lambda: self.pad(ecodes.ABS_Y) < 0, seconds)

    def centred_since(self, what, since, seconds=3):
        """Waits until the left stick is centred; the time of the event that centred it."""
        wait_for("left stick centred " + what, lambda: self.pad(ecodes.ABS_Y) == 0, seconds)
        return [e for e in self.log.snapshot()
                if e[1] == PAD and e[3] == ecodes.ABS_Y and e[4] == 0][-1][0]

    def key_w(self, at=None):
        return self.log.value(KEYBOARD, ecodes.EV_KEY, ecodes.KEY_W, at)

    def start_sim(self, cadence, script):
        path = os.path.join(WORK, "scenario-%s.txt" % cadence)
        with open(path, "w") as file:
            file.write(script)
        self.sim = subprocess.Popen([self.args.sim, "--port", "3", "--cadence", str(cadence),
                                     "--scenario", path], cwd=WORK,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.mark("veltrad-sim started, %s steps/s" % cadence)

    def walk_started(self, seconds=30):
        since = time.time()
        event = wait_for("W key down", lambda: self.log.first(
            lambda d, t, c, v: d == KEYBOARD and c == ecodes.KEY_W and v == 1, since), seconds)
        self.mark("walking: W down on the keyboard, left stick Y %d" % self.pad(ecodes.ABS_Y))
        return event[0]

    def run(self):
        os.makedirs(WORK, exist_ok=True)
        self.xvfb = subprocess.Popen(["Xvfb", DISPLAY, "-nolisten", "tcp", "-screen", "0",
                                      "800x600x24"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_for("X server", lambda: os.path.exists("/tmp/.X11-unix/X5"), 30)
        self.mark("Xvfb up")
        env = dict(os.environ, DISPLAY=DISPLAY)
        self.program_err = open(os.path.join(WORK, "veltrad.stderr"), "w+")
        self.program = subprocess.Popen([self.args.program, "--gamepad", "--input=uinput"],
                                        cwd=WORK, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.program_err)

        def devices():
            found = {}
            for path in evdev.list_devices():
                device = evdev.InputDevice(path)
                if device.name in (PAD, KEYBOARD, POINTER):
                    found[device.name] = device
            return found if len(found) == 3 else None

        found = wait_for("three virtual devices", devices, 60)
        pad = found[PAD]
        info = pad.info
        self.mark("devices: %s" % ", ".join("%s on %s" % (name, device.path)
                                            for name, device in sorted(found.items())))
        self.mark("pad identity: bus %04x vendor %04x product %04x version %04x" %
                  (info.bustype, info.vendor, info.product, info.version))
        caps = pad.capabilities()
        self.check(sorted(caps.get(ecodes.EV_ABS, []) and
                          [code for code, _ in caps[ecodes.EV_ABS]]) ==
                   sorted([ecodes.ABS_X, ecodes.ABS_Y, ecodes.ABS_Z, ecodes.ABS_RX,
                           ecodes.ABS_RY, ecodes.ABS_RZ, ecodes.ABS_HAT0X, ecodes.ABS_HAT0Y]),
                   "the pad has two sticks, two triggers and a d-pad")
        self.check(len(caps.get(ecodes.EV_KEY, [])) == 11, "the pad has the usual 11 buttons")
        self.log = EventLog(found.values())
        levels = {}

        # 1.2 steps per second, then standing: the stick comes back one frame after the key.
        self.start_sim(1.2, "2 empty\n8 walk\n4 stand\n")
        walking = self.walk_started()

        # The walking flag may drop for a frame now and then at a slow pace, and W with it: the
        # stop is the W up after which it stays up.
        def stopped():
            keys = [e for e in self.log.snapshot()
                    if e[1] == KEYBOARD and e[3] == ecodes.KEY_W and e[0] > walking]
            if keys and keys[-1][4] == 0 and time.time() - keys[-1][0] > 1.0:
                return keys[-1][0]
            return None

        up = wait_for("W key up for good on stopping", stopped, 25)
        levels[1.2] = self.log.mean(PAD, ecodes.EV_ABS, ecodes.ABS_Y, up - 2.5, up - 0.5)
        centre = wait_for("left stick centred after stopping", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_Y and v == 0, up - 0.001), 3)[0]
        self.mark("stopped: W up, left stick Y 0 %.0f ms later" % ((centre - up) * 1000))
        self.stop_to_centre = centre - up
        self.check(0 <= centre - up <= 0.25, "the stick centres within a device frame or so "
                   "of the stop (%.0f ms)" % ((centre - up) * 1000))
        stop_process(self.sim)
        self.mark("veltrad-sim ended (standing)")

        # 1.8 steps per second: SDL reads the pad; walking, the side gaits and the backward turn,
        # then a stall and an unplugged device.
        sdl_env = dict(os.environ, DISPLAY=DISPLAY, SDL_JOYSTICK_DISABLE_UDEV="1",
                       SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS="1")
        self.probe = subprocess.Popen([self.args.sdl_probe, pad.path, "60"], env=sdl_env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      text=True)
        self.start_sim(1.8, "2 empty\n8 walk\n3 walk-left\n3 walk-right\n4 back\n100 walk\n")
        walking = self.walk_started()
        left = wait_for("left stick pushed left on walk-left", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_X and v < 0, walking), 20)[0]
        levels[1.8] = self.log.mean(PAD, ecodes.EV_ABS, ecodes.ABS_Y, left - 2.5, left - 0.5)
        self.mark("walk-left: left stick X %d, Y %d" % (self.pad(ecodes.ABS_X, left + 0.5),
                                                         self.pad(ecodes.ABS_Y, left + 0.5)))
        self.check(self.pad(ecodes.ABS_Y, left + 0.5) < 0, "walk-left walks forward too")
        right = wait_for("left stick pushed right on walk-right", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_X and v > 0, left), 10)[0]
        self.mark("walk-right: left stick X %d" % self.pad(ecodes.ABS_X, right + 0.5))
        turn = wait_for("right stick turning on the backward lean", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_RX and v != 0, right), 10)[0]
        time.sleep(1.0)
        self.mark("back: right stick X %d, left stick X %d Y %d" % (
            self.pad(ecodes.ABS_RX), self.pad(ecodes.ABS_X), self.pad(ecodes.ABS_Y)))
        self.check(self.pad(ecodes.ABS_Y) == 0 and self.pad(ecodes.ABS_X) == 0,
                   "the backward lean turns without walking")
        button = wait_for("mouse-drag turn", lambda: self.log.first(
            lambda d, t, c, v: d == POINTER and c == ecodes.BTN_LEFT and v == 1, turn - 1), 5)
        moves = [e for e in self.log.snapshot()
                 if e[1] == POINTER and e[2] == ecodes.EV_REL and e[0] >= button[0]]
        self.mark("mouse-drag turn: left button down, %d relative moves, dx sum %d" % (
            len(moves), sum(e[4] for e in moves if e[3] == ecodes.REL_X)))
        self.check(len(moves) > 0, "the drag moves the pointer")
        walking_again = wait_for("walking again after the turn", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_Y and v < 0, turn), 10)[0]
        wait_for("right stick centred after the turn",
                 lambda: self.pad(ecodes.ABS_RX) == 0, 5)
        wait_for("left button up after the turn",
                 lambda: self.log.value(POINTER, ecodes.EV_KEY, ecodes.BTN_LEFT) == 0, 5)
        self.mark("walking ahead again: right stick centred, left button up")
        time.sleep(max(0.0, walking_again + 2.0 - time.time()))

        self.walking_now()
        self.sim.send_signal(signal.SIGSTOP)
        stalled = time.time()
        self.mark("veltrad-sim stopped: the stream stalls")
        centred = self.centred_since("on the stall", stalled)
        self.mark("stall: left stick Y 0 after %.0f ms, W %d" % (
            (centred - stalled) * 1000, self.key_w()))
        self.check(self.key_w() == 0, "the stall lets go of W")
        self.sim.send_signal(signal.SIGCONT)
        resumed = time.time()
        wait_for("walking after the stall", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_Y and v < 0, resumed), 10)
        self.mark("veltrad-sim goes on: walking again")
        time.sleep(1.0)
        # Ctrl-Z: the watchdog lets go of everything before the program stops.
        self.walking_now()
        suspended = time.time()
        self.program.send_signal(signal.SIGTSTP)
        centred = self.centred_since("on Ctrl-Z", suspended)
        wait_for("W up on Ctrl-Z", lambda: self.key_w() == 0, 3)
        self.mark("Ctrl-Z: left stick Y 0 and W up after %.0f ms" % ((centred - suspended) * 1000))
        self.program.send_signal(signal.SIGCONT)
        resumed = time.time()
        wait_for("walking after Ctrl-Z", lambda: self.log.first(
            lambda d, t, c, v: d == PAD and c == ecodes.ABS_Y and v < 0, resumed), 10)
        self.mark("veltrad continued: walking again")
        time.sleep(1.0)
        self.walking_now()
        unplugged = time.time()
        stop_process(self.sim, signal.SIGKILL)
        self.mark("veltrad-sim killed: the device is lost")
        centred = self.centred_since("on unplug", unplugged)
        self.mark("unplug: left stick Y 0 after %.0f ms" % ((centred - unplugged) * 1000))
        self.check(self.key_w() == 0, "the lost device lets go of W")

        # 2.4 steps per second, then the program ends while walking.
        self.start_sim(2.4, "2 empty\n100 walk\n")
        walking = self.walk_started()
        time.sleep(8.0)
        levels[2.4] = self.log.mean(PAD, ecodes.EV_ABS, ecodes.ABS_Y, time.time() - 2.0,
                                    time.time())
        self.walking_now()
        ending = time.time()
        code = stop_process(self.program)
        self.mark("veltrad ended by SIGTERM with exit code %s" % code)
        self.check(code == 0, "the program ends in order on SIGTERM")
        wait_for("the pad unplugged", lambda: PAD in self.log.gone, 5)
        last = [e for e in self.log.snapshot() if e[1] == PAD and e[3] == ecodes.ABS_Y][-1]
        self.mark("exit: left stick Y %d %.0f ms after the signal, pad unplugged %.0f ms after "
                  "it" % (last[4], (last[0] - ending) * 1000,
                          (self.log.gone[PAD] - ending) * 1000))
        self.check(last[4] == 0 and last[0] >= ending, "the stick is centred at exit")
        self.check(self.key_w() == 0, "W is up at exit")
        stop_process(self.sim)

        for cadence, level in sorted(levels.items()):
            self.mark("%.1f steps/s: left stick Y %.0f (mean of 2 s of walking)" %
                      (cadence, level))
        self.check(0 > levels[1.2] > levels[1.8] > levels[2.4] >= -32768,
                   "the stick tilts further with the cadence")
        probe_out, _ = self.probe.communicate(timeout=60)
        for line in probe_out.splitlines():
            self.mark(line)
        self.check(self.probe.returncode == 0, "SDL2 reads the left stick moving forward")

    def print_log(self):
        if self.log is None:
            return
        print("guest: event log (seconds from the start, device, event, value):")
        for t, device, event_type, code, value in self.log.snapshot():
            names = ecodes.bytype[event_type].get(code, code)
            name = names[0] if isinstance(names, list) else names
            print("guest:   %8.3f  %-20s %-10s %d" % (t - self.t0, device, name, value))

    def clean_up(self):
        if self.log is not None:
            self.log.stop()
        for process in (self.sim, self.program, self.probe, self.xvfb):
            if process is not None and process.poll() is None:
                if process is self.sim:
                    process.send_signal(signal.SIGCONT)
                stop_process(process, signal.SIGKILL, 5)
        if getattr(self, "program_err", None) is not None:
            self.program_err.seek(0)
            for line in self.program_err.read().splitlines():
                print("guest: veltrad said: " + line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--sdl-probe", required=True)
    walk = Walk(parser.parse_args())
    try:
        walk.run()
    except Failed as failure:
        walk.failures.append(str(failure))
        print("guest: FAILED: %s" % failure, flush=True)
    finally:
        walk.clean_up()
    walk.print_log()
    print("guest: %d passed, %d failed" % (walk.passed, len(walk.failures)))
    return 1 if walk.failures else 0


if __name__ == "__main__":
    sys.exit(main())
