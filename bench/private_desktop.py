"""What the measuring scripts (bench/e2e, scripts/measure-walk-cpu) run the program in: a network
namespace of its own, so that its UDP port and single-instance name meet no other copy, and a
private Xvfb."""
import os
import subprocess
import sys

_INSIDE = "VELTRAD_PRIVATE_NETWORK"


def enter_private_network():
    """Runs the calling script again, with its arguments, in a network namespace of its own with
    loopback up (needs root); returns in that run."""
    if os.environ.get(_INSIDE) == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    env = dict(os.environ, **{_INSIDE: "1"})
    os.execvpe("unshare", ["unshare", "-n", sys.executable, os.path.abspath(sys.argv[0])] +
               sys.argv[1:], env)


def start_xvfb(screen):
    """A new Xvfb with one screen of `screen` ("1280x800x24"): (its process, its display)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", screen], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()
