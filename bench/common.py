"""What the bench's parts share: failing with a message, running a program
for its "key value" lines, the X server and the simulator it starts, the
machine's description, and the table of figures taken over several rounds."""
import math
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Exit codes: 1 a run that went wrong, 2 no X display to run on.
FAILED, NO_DISPLAY = 1, 2


class BenchError(Exception):
    def __init__(self, message, code=FAILED):
        super().__init__(message)
        self.code = code


def fail(message, code=FAILED):
    raise BenchError(message, code)


def percentile(values, p):
    """Nearest rank: with 20 values the 99th percentile is the largest."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def key_values(text):
    """The 'key value...' lines the bench programs print."""
    out = {}
    for line in text.splitlines():
        key, _, rest = line.partition(' ')
        out[key] = rest.split()
    return out


def first_value(values, key, what):
    """values[key][0], or a clear failure naming the program that left it out."""
    got = values.get(key)
    if not got:
        fail(f"{what} printed no {key}")
    return got[0]


# Set once the X server runs, so that a program's failure can be told apart
# from the display going away under the bench.
_display = None


def check_display():
    if _display is not None:
        _display.check()


def run(cmd, env, timeout):
    try:
        done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        check_display()
        fail(f"{' '.join(map(str, cmd))} did not finish in {timeout} s")
    if done.returncode != 0:
        check_display()
        fail(f"{' '.join(map(str, cmd))} exited {done.returncode}: {done.stderr.strip()[-500:]}")
    return key_values(done.stdout)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Xvfb:
    """An X server of the bench's own on the first free display of a high
    range. A display is free when it has neither a lock file nor a socket;
    it is ours once the lock file holds our server's pid. Another program
    taking the same number at the same moment makes ours exit, and the next
    number is tried."""
    FIRST, LAST = 140, 400

    def __enter__(self):
        global _display
        if not shutil.which("Xvfb"):
            fail("no X display: Xvfb is not installed (Debian package xvfb; bench/run.sh installs it)",
                 NO_DISPLAY)
        if not shutil.which("xdpyinfo"):
            fail("no X display: xdpyinfo is not installed (Debian package x11-utils), so the bench "
                 "cannot tell when its display is up", NO_DISPLAY)
        for n in range(self.FIRST, self.LAST):
            if self._taken(n):
                continue
            if self._start(n):
                _display = self
                return self
        fail(f"no X display: every display from :{self.FIRST} to :{self.LAST - 1} is taken", NO_DISPLAY)

    @staticmethod
    def _taken(n):
        return Path(f"/tmp/.X{n}-lock").exists() or Path(f"/tmp/.X11-unix/X{n}").exists()

    def _owner(self, n):
        try:
            return int(Path(f"/tmp/.X{n}-lock").read_text().strip())
        except (OSError, ValueError):
            return None

    def _start(self, n):
        self.display = f":{n}"
        # Wide enough that the paint floor, at the top left, lies clear of
        # the tool's window in the middle. Without -noreset the server resets
        # each time its last client leaves, and a program started at that
        # moment cannot connect: the start-ups run one program at a time.
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1920x1200x24",
                                         "-nolisten", "tcp", "-dpi", "96", "-noreset"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=self.display)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False  # lost the number to another server, or could not start
            if self._owner(n) == self.process.pid and subprocess.run(
                    ["xdpyinfo"], env=env, capture_output=True).returncode == 0:
                return True
            time.sleep(0.05)
        stop(self.process)
        fail(f"no X display: Xvfb {self.display} did not come up in 15 s", NO_DISPLAY)

    def _gone(self):
        # Called on a failure: a server being stopped may still be closing
        # its clients' connections, so give it a moment to exit.
        try:
            self.process.wait(1)
            return True
        except subprocess.TimeoutExpired:
            return False

    def check(self):
        """Fails with exit 2 once the server has gone."""
        if self._gone():
            fail(f"no X display: the bench's Xvfb {self.display} exited "
                 f"({self.process.returncode}) during the run", NO_DISPLAY)

    def __exit__(self, kind, error, _):
        global _display
        _display = None
        gone = kind is not None and self._gone()
        stop(self.process)
        # Whatever failed after the display went (a program that could not
        # connect, a window that never came) failed for that reason.
        if gone and kind is not None and not (isinstance(error, BenchError) and error.code == NO_DISPLAY):
            raise BenchError(f"no X display: the bench's Xvfb {self.display} exited "
                             f"({self.process.returncode}) during the run; then: {error}", NO_DISPLAY)


class Sim:
    """One ht7250-sim on a symlink of its own; waits for its ready line."""

    def __init__(self, program, workdir, name, args=(), log=None):
        self.link = str(Path(workdir) / name)
        self.log = log
        self.process = subprocess.Popen([program, "--link", self.link, *args],
                                        stdout=subprocess.PIPE, text=True,
                                        stderr=open(log, "w") if log else subprocess.DEVNULL)
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        line = self.process.stdout.readline() if ready else ""
        match = re.match(r"ready (\S+) -> (\S+)", line)
        if not match:
            stop(self.process)
            fail(f"ht7250-sim {' '.join(args)} did not get ready: {line!r}")
        self.device = match.group(2)

    def replies(self):
        with open(self.log) as f:
            return sum(1 for line in f if line.startswith("tx "))

    def stop(self):
        stop(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def cpu_seconds(pid):
    """Run time of all of a process's threads, to the nanosecond (schedstat;
    /proc/PID/stat counts in ticks of 10 ms)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def rss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    except OSError:
        pass
    fail(f"process {pid} has gone: no resident memory to read")


def peer_missing(build):
    """Why the libmodbus loop cannot run, or None."""
    if not (build / "bench/bench-modbus").exists():
        return "libmodbus (libmodbus-dev) was not there when the bench was built, so bench-modbus was not"
    return None


def machine():
    cpuinfo = Path("/proc/cpuinfo").read_text()
    model = re.search(r"model name\s*:\s*(.*)", cpuinfo)
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                        capture_output=True, text=True).stdout
    mem = re.search(r"MemTotal:\s*(\d+) kB", Path("/proc/meminfo").read_text())
    ram = f"{int(mem.group(1)) / 1024 / 1024:.0f} GiB RAM" if mem else "RAM unknown"
    return (f"{model.group(1) if model else 'unknown CPU'}, {os.cpu_count()} logical cores, {ram}, "
            f"Qt {qt or 'unknown'}, {os.uname().sysname} {os.uname().release}")


def load():
    """Other work on the machine skews every figure: shown before and after."""
    return "load average " + " ".join(Path("/proc/loadavg").read_text().split()[:3])


def progress(text):
    print(text, file=sys.stderr, flush=True)


# --- figures over rounds -----------------------------------------------------

class Rounds:
    """The figures of each round, by name, and why a figure was not measured.
    A round measures both sides of every ratio, one after the other or at
    the same time, so each ratio has one value a round."""

    def __init__(self):
        self.rounds = []
        self.missing = {}  # name -> why it was not measured

    def start(self):
        self.rounds.append({})

    def put(self, name, value):
        self.rounds[-1][name] = value

    def put_all(self, values):
        self.rounds[-1].update(values)

    def not_measured(self, name, why):
        self.missing[name] = why

    def why_missing(self, *names):
        for name in names:
            if name in self.missing:
                return self.missing[name]
            if not any(name in r for r in self.rounds):
                return f"{name} was not taken"
        return None

    def values(self, name):
        return [r[name] for r in self.rounds if name in r]

    def ratios(self, name, reference):
        return [r[name] / r[reference] for r in self.rounds
                if name in r and reference in r and r[reference]]


def goal_check(text):
    """The test of a goal written as the table shows it, or None."""
    if text is None:
        return None
    op, limit = text[0], float(text[1:].split()[0].rstrip("×"))
    on_ratio = text.endswith("×")
    if op == "≤":
        return lambda figure, ratio: (ratio if on_ratio else figure) <= limit
    if op == "<":
        return lambda figure, ratio: (ratio if on_ratio else figure) < limit
    raise ValueError(f"goal {text!r}")


class Table:
    """A Markdown table: each row a figure beside its reference, the ratio
    the median of the rounds' ratios, with their spread."""

    def __init__(self, rounds, figure_head):
        self.rounds = rounds
        self.lines = [f"| Figure | {figure_head} | Reference | Ratio, median | Spread of {len(rounds.rounds)} "
                      f"| Goal met |", "|---|---|---|---|---|---|"]
        self.results = []  # for the JSON record, --compare and the goals' table

    def row(self, what, name, reference, ref_name, unit, goal=None, fmt="{:.0f}", scale=1.0):
        """`reference` is a figure's name, or a number (a goal or a computed
        line time) that is the same in every round. `goal`: "≤ 1.2×" or
        "< 1×" on the ratio, "≤ 1500 ms" or "< 1 %" on the figure."""
        check = goal_check(goal)
        names = [name] + ([reference] if isinstance(reference, str) else [])
        why = self.rounds.why_missing(*names)
        if why:
            own = self.rounds.values(name)
            shown = f"{fmt.format(statistics.median(own) * scale)} {unit}" if own else "not measured"
            cells = [what, shown, f"not measured ({ref_name})", "–", "–", f"not measured: {why}"]
            self.lines.append("| " + " | ".join(cells) + " |")
            self.results.append({"what": what, "ref": ref_name, "missing": why, "goal": goal, "cells": cells})
            return
        figures = self.rounds.values(name)
        if isinstance(reference, str):
            ratios = self.rounds.ratios(name, reference)
            ref = statistics.median(self.rounds.values(reference))
        else:
            ratios = [f / reference for f in figures if reference]
            ref = reference
        figure = statistics.median(figures)
        ratio = statistics.median(ratios) if ratios else float("nan")
        low, high = (min(ratios), max(ratios)) if ratios else (float("nan"),) * 2
        half = (high - low) / 2 / ratio * 100 if ratio else float("nan")
        met = "–" if check is None else ("yes" if check(figure * scale, ratio) else "**no**")
        cells = [what, f"{fmt.format(figure * scale)} {unit}", f"{fmt.format(ref * scale)} {unit} ({ref_name})",
                 f"{ratio:.2f}", f"{low:.2f}–{high:.2f} (±{half:.0f} %)", met]
        self.lines.append("| " + " | ".join(cells) + " |")
        self.results.append({"what": what, "ref": ref_name, "figure": figure * scale,
                             "reference": ref * scale, "ratio": ratio, "low": low, "high": high,
                             "rounds": len(ratios), "met": met, "goal": goal, "cells": cells})

    def text(self):
        return "\n".join(self.lines)


def goals_table(results):
    """Every row with a goal, in one table: the README's."""
    lines = ["| Figure | Measured | Reference | Ratio, median | Spread | Goal | Met |",
             "|---|---|---|---|---|---|---|"]
    for r in results:
        if r.get("goal"):
            what, figure, ref, ratio, spread, met = r["cells"]
            lines.append(f"| {what} | {figure} | {ref} | {ratio} | {spread} | {r['goal']} | {met} |")
    return "\n".join(lines)
