#!/usr/bin/env python3
"""The page's texts whole where the page is shown as symbols.

duoscope runs in a pseudo-terminal whose output a terminal emulator library
(pyte) turns into the screen a user sees, as tmux, GNU screen and the Linux
console give it: TERM=tmux-256color at 100 x 35, TERM=screen at 100 x 31,
TERM=linux at 80 x 25. With the help box open, every line the headless
runner's --trace lists for the same keys (the help box and the status line)
must stand whole in one row of that screen, the help box's lines in their
order.

    symbols_texts.py DUOSCOPE DUOSCOPE_HEADLESS SAMPLES_DIR
"""
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

import pyte

PICTURE = "spheres.gif"  # the last in the samples' picker: End, Enter
CASES = [
    # (TERM, columns, rows, how much of the status line must stand whole)
    ("tmux-256color", 100, 35, None),
    ("screen", 100, 31, None),
    ("linux", 80, 25, "HALFTONE"),  # up to the mode's name
]


def traced_texts(headless, samples, out):
    """The help box's lines and the status line, as the headless runner traces them."""
    script = "END ENTER ?\n"
    result = subprocess.run([headless, "--trace", "--dir", samples, "--out", out, "-"], input=script.encode(),
                            stdout=subprocess.PIPE, check=True)
    texts = []
    for line in result.stdout.decode().splitlines():
        if line.startswith("text "):
            _, x, y, text = line.split(" ", 3)
            texts.append((int(x), int(y), text.rstrip()))
    # The last status line, and every text drawn after it: the help box.
    last_status = max(i for i, t in enumerate(texts) if t[1] == 340)
    status = texts[last_status][2]
    help_lines = [t[2] for t in texts[last_status + 1:] if t[2]]
    return status, help_lines


class Terminal:
    """duoscope in a pseudo-terminal of columns x rows, its output read into pyte."""

    def __init__(self, exe, folder, term, columns, rows):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(folder)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "COLORTERM",
                                                                     "TERM_PROGRAM", "STY")}
            env["TERM"] = term
            os.execve(exe, [exe, "--terminal", "--no-config"], env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        os.kill(pid, signal.SIGWINCH)

    def pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.stream.feed(data)
        return True

    def quiet(self, quiet_for=0.6, most=15.0):
        """Reads until the program has written nothing for quiet_for seconds."""
        end = time.monotonic() + most
        last = time.monotonic()
        while time.monotonic() < end and time.monotonic() - last < quiet_for:
            if self.pump(0.05):
                last = time.monotonic()

    def wait_for(self, text, most=15.0):
        end = time.monotonic() + most
        while time.monotonic() < end:
            if any(text in row for row in self.screen.display):
                return True
            self.pump(0.05)
        return False

    def type(self, keys):
        try:
            os.write(self.fd, keys)
        except OSError:
            pass  # the program has ended

    def finish(self, most=10.0):
        end = time.monotonic() + most
        while time.monotonic() < end:
            self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None


def check_case(exe, samples, status, help_lines, term, columns, rows, status_upto):
    failures = []
    name = "TERM=%s %d x %d" % (term, columns, rows)
    run = Terminal(exe, samples, term, columns, rows)
    if not run.wait_for("F10"):
        return ["%s: the picker did not show" % name]
    run.quiet(0.4)
    run.type(b"\x1b[F")
    run.quiet(0.4)
    run.type(b"\r")
    run.quiet(1.0)
    run.type(b"?")
    run.quiet(1.0)
    shown = [row.rstrip() for row in run.screen.display]
    at = -1
    for line in help_lines:
        found = [r for r, row in enumerate(shown) if line in row]
        if not found:
            failures.append("%s: the help line %r is not whole in any row" % (name, line))
            continue
        if found[0] <= at:
            failures.append("%s: the help line %r stands above the one before it" % (name, line))
        at = found[0]
    want = status if status_upto is None else status[:status.index(status_upto) + len(status_upto)]
    if not any(want in row for row in shown):
        failures.append("%s: the status line %r is not whole in any row" % (name, want))
    run.type(b"\x1b")
    run.quiet(0.5)
    run.type(b"\x1b")
    time.sleep(0.3)
    run.type(b"\x1b")
    code = run.finish()
    if code != 0:
        failures.append("%s: the program ended with status %s" % (name, code))
    if failures:
        failures.append("%s: the screen was:\n%s" % (name, "\n".join("  |" + row for row in shown)))
    else:
        print("PASS: %s: %d help lines and the status line whole" % (name, len(help_lines)))
    return failures


def main():
    exe, headless, samples = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as out:
        status, help_lines = traced_texts(headless, samples, out)
    if len(help_lines) < 10:
        print("FAIL: the headless runner traced only %d help lines" % len(help_lines))
        return 1
    failures = []
    for term, columns, rows, status_upto in CASES:
        failures += check_case(exe, samples, status, help_lines, term, columns, rows, status_upto)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
