"""What an exchange costs in system calls and instructions, for the window,
the companion and the libmodbus loop side by side, each polling its own
simulator at 50 ms: strace -c attached to the running program for a span,
and the instructions over the same kind of span, from perf stat where this
machine counts them and from callgrind where it does not. The table goes
into docs/performance.md, between its markers, and to stdout.
"""
import re
import signal
import subprocess
import time
from pathlib import Path

from common import ROOT, Sim, fail, load, machine, peer_missing, progress, stop
from polling_tool import PollingTool

SPAN_S = 10          # the span counted, once the program polls steadily
SETTLE_S = 2
FLOOR_TICK_MS = 50   # the paint floor's polling timer
BEGIN = "<!-- bench --syscalls: begin -->"
END = "<!-- bench --syscalls: end -->"
STRACE_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$")


def perf_counts_instructions():
    done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions", "true"],
                          capture_output=True, text=True)
    return done.returncode == 0 and "<not supported>" not in done.stderr and "instructions" in done.stderr


class Subject:
    """One program polling at 50 ms, its pid, and its exchanges so far: its
    simulator's replies, or for the paint floor, which has no line, the
    ticks of its 50 ms timer since it began."""

    def __init__(self, name, build, env, work, prefix=()):
        self.name, self.build, self.env, self.prefix = name, build, env, list(prefix)
        self.sim, self.tool = None, None
        slow = 120 if prefix else 30
        if name == "floor":
            self.process = subprocess.Popen([*self.prefix, build / "bench/bench-paint-floor", "poll", "100000"],
                                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.pid = self.process.pid
            # Its timer starts once the form is shown and a first exchange made.
            time.sleep(slow / 10 + SETTLE_S)
            if self.process.poll() is not None:
                fail(f"bench-paint-floor exited {self.process.returncode}")
            self.began = time.monotonic()
            return
        self.sim = Sim(build / "sim/ht7250-sim", work, f"sys-{name}", ["--log"], str(Path(work) / f"sys-{name}.log"))
        if name == "window":
            self.tool = PollingTool(build, env, self.sim, self.prefix, slow)
            self.tool.__enter__()
            self.pid = self.tool.pid
            return
        cmd = {"companion": [build / "cli/ht7250", "watch", "--port", self.sim.link, "--interval", "50",
                             "--count", "1000000"],
               "libmodbus": [build / "bench/bench-modbus", self.sim.link, "1000000", "1", "50"]}[name]
        self.process = subprocess.Popen([*self.prefix, *cmd], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.pid = self.process.pid
        deadline = time.monotonic() + slow
        while self.replies() < 3:  # polling has begun
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                fail(f"{name} did not poll")
            time.sleep(0.1)
        time.sleep(SETTLE_S)

    def replies(self):
        if self.sim:
            return self.sim.replies()
        return (time.monotonic() - self.began) * 1000 / FLOOR_TICK_MS

    def close(self):
        if self.tool:
            self.tool.__exit__(None, None, None)
        else:
            stop(self.process)
        if self.sim:
            self.sim.stop()


def strace_counts(subject, work):
    """System calls of all threads over SPAN_S, and the replies meanwhile."""
    out = Path(work) / f"strace-{subject.name}.txt"
    p = subprocess.Popen(["strace", "-c", "-f", "-p", str(subject.pid), "-o", str(out)],
                         stderr=subprocess.PIPE, text=True)
    # "strace: Process N attached [with M threads]", once all are held.
    line = p.stderr.readline()
    if "attached" not in line:
        stop(p)
        fail(f"strace could not attach to {subject.name}: {line.strip()}")
    r0 = subject.replies()
    time.sleep(SPAN_S)
    r1 = subject.replies()
    p.send_signal(signal.SIGINT)  # detaches at once; its count ends here
    p.communicate(timeout=30)
    counts = {}
    for row in out.read_text().splitlines():
        m = STRACE_LINE.match(row)
        if m and m.group(2) != "total":
            counts[m.group(2)] = int(m.group(1))
    return counts, r1 - r0


PERF_EVENTS = ("task-clock", "context-switches", "page-faults", "raw_syscalls:sys_enter")


def perf_counters(subject):
    """perf stat's software counters over SPAN_S, which every machine counts."""
    r0 = subject.replies()
    done = subprocess.run(["perf", "stat", "-x,", "-e", ",".join(PERF_EVENTS), "-p", str(subject.pid), "--",
                           "sleep", str(SPAN_S)], capture_output=True, text=True)
    r1 = subject.replies()
    got = {}
    for row in done.stderr.splitlines():
        fields = row.split(",")
        if len(fields) > 2 and fields[2] in PERF_EVENTS:
            try:
                got[fields[2]] = float(fields[0])
            except ValueError:
                pass  # <not counted>
    if len(got) < len(PERF_EVENTS):
        fail(f"perf stat counted {sorted(got)} for {subject.name}: {done.stderr.strip()[-300:]}")
    return got, r1 - r0


def perf_instructions(subject):
    r0 = subject.replies()
    done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions", "-p", str(subject.pid), "--",
                           "sleep", str(SPAN_S)], capture_output=True, text=True)
    r1 = subject.replies()
    for row in done.stderr.splitlines():
        fields = row.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
            return int(fields[0]), r1 - r0
    fail(f"perf stat counted no instructions for {subject.name}: {done.stderr.strip()[-300:]}")


def callgrind_instructions(subject, work):
    """Under callgrind, counting switched on for SPAN_S only."""
    def control(*args):
        """The replies at the moment the command took effect: somewhere
        while callgrind_control ran, so the middle of that."""
        before = subject.replies()
        done = subprocess.run(["callgrind_control", *args, str(subject.pid)], capture_output=True,
                              text=True, timeout=60)
        if done.returncode != 0:
            fail(f"callgrind_control {' '.join(args)}: {done.stderr.strip()[-300:]}")
        return (before + subject.replies()) / 2
    r0 = control("-i", "on")
    time.sleep(SPAN_S)
    r1 = control("-d")
    dumps = sorted(Path(work).glob(f"callgrind.{subject.name}.{subject.pid}.*"))
    for dump in dumps:
        m = re.search(r"^totals: (\d+)", dump.read_text(errors="replace"), re.M)
        if m:
            return int(m.group(1)), r1 - r0
    fail(f"callgrind wrote no counts for {subject.name}")


def syscalls(build, env, work):
    names = ["window", "floor", "companion"] + ([] if peer_missing(build) else ["libmodbus"])
    labels = {"window": "ht7250-tool", "floor": "paint floor", "companion": "`ht7250 watch`",
              "libmodbus": "libmodbus loop"}
    calls, rates = {}, {}
    for name in names:
        progress(f"strace of {name}, {SPAN_S} s ...")
        subject = Subject(name, build, env, work)
        try:
            counts, exchanges = strace_counts(subject, work)
        finally:
            subject.close()
        if exchanges < SPAN_S * 10:
            fail(f"{name} made only {exchanges} exchanges in {SPAN_S} s under strace")
        calls[name] = {k: v / exchanges for k, v in counts.items()}
        rates[name] = exchanges
    counters = {}
    for name in names:
        progress(f"perf stat of {name}, {SPAN_S} s ...")
        subject = Subject(name, build, env, work)
        try:
            got, exchanges = perf_counters(subject)
        finally:
            subject.close()
        counters[name] = {k: v / exchanges for k, v in got.items()}
    use_perf = perf_counts_instructions()
    instructions = {}
    for name in names:
        progress(f"instructions of {name} ({'perf stat' if use_perf else 'callgrind'}), {SPAN_S} s ...")
        prefix = () if use_perf else ("valgrind", "--tool=callgrind", "--instr-atstart=no",
                                      f"--callgrind-out-file={work}/callgrind.{name}.%p")
        subject = Subject(name, build, env, work, prefix)
        try:
            count, exchanges = perf_instructions(subject) if use_perf else callgrind_instructions(subject, work)
        finally:
            subject.close()
        instructions[name] = (count / exchanges if exchanges else float("nan"), exchanges)

    shown = sorted({k for c in calls.values() for k, v in c.items() if v >= 0.05},
                   key=lambda k: -max(c.get(k, 0) for c in calls.values()))
    lines = [BEGIN,
             f"`bench/run.sh --syscalls`, {time.strftime('%d %B %Y, %H:%M UTC', time.gmtime())}, commit "
             f"{subprocess.run(['git', '-C', str(ROOT), 'describe', '--always', '--dirty'], capture_output=True, text=True).stdout.strip()}; "
             f"{machine()}; {load()} at the end. Each program polls its own `ht7250-sim` at 50 ms; "
             f"`strace -c -f` is attached for {SPAN_S} s once it polls steadily, and the calls of all its "
             f"threads are divided by the simulator's replies meanwhile (the paint floor's by its timer's "
             f"{1000 // FLOOR_TICK_MS} exchanges a second: it has no line); `perf stat`'s software counters "
             f"are taken the same way, without strace. The instructions are "
             + ("`perf stat -e instructions` over the same span." if use_perf else
                "callgrind's (user space only) over such a span, counting switched on and off by "
                "`callgrind_control`: `perf stat -e instructions true` says `<not supported>` on this machine."),
             "",
             "| an exchange | " + " | ".join(labels[n] for n in names) + " |",
             "|---|" + "---|" * len(names)]
    for k in shown:
        lines.append(f"| `{k}` | " + " | ".join(f"{calls[n].get(k, 0):.2f}" for n in names) + " |")
    lines.append("| all system calls | " + " | ".join(f"**{sum(calls[n].values()):.2f}**" for n in names) + " |")
    lines.append("| instructions | " + " | ".join(f"{instructions[n][0]:,.0f}" for n in names) + " |")
    lines.append("| `perf stat`: system calls (raw_syscalls:sys_enter) | "
                 + " | ".join(f"{counters[n]['raw_syscalls:sys_enter']:.2f}" for n in names) + " |")
    lines.append("| `perf stat`: context switches | "
                 + " | ".join(f"{counters[n]['context-switches']:.2f}" for n in names) + " |")
    lines.append("| `perf stat`: page faults | "
                 + " | ".join(f"{counters[n]['page-faults']:.2f}" for n in names) + " |")
    lines.append("| `perf stat`: task clock (CPU time, which the load of the machine sways) | "
                 + " | ".join(f"{counters[n]['task-clock'] * 1e3:.0f} µs" for n in names) + " |")
    lines.append("| exchanges counted (strace; instructions) | "
                 + " | ".join(f"{rates[n]:.0f}; {instructions[n][1]:.0f}" for n in names) + " |")
    if peer_missing(build):
        lines += ["", f"The libmodbus loop: not measured: {peer_missing(build)}."]
    lines.append(END)
    block = "\n".join(lines)
    print(block)

    doc = ROOT / "docs/performance.md"
    text = doc.read_text()
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n## System calls and instructions an exchange\n\n" + block + "\n"
    doc.write_text(text)
    progress(f"written into {doc}")
    return 0
