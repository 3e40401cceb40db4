#!/usr/bin/python3
"""The benchmark: ht7250-tool against a plain libmodbus master, cutecom, a
bare Qt window, the paint floor (the tool's own form making an exchange's
widget changes, with no serial port) and Qt's serial layer alone, all against ht7250-sim on
pseudo-terminals, under an Xvfb of its own; then the companion, ht7250,
against libmodbus and mbpoll (companion.py). Prints the tables; bench/run.sh
builds what it needs and calls this.

  bench.py BUILD_DIR              the tables
  bench.py BUILD_DIR --companion  the companion's table alone
  bench.py BUILD_DIR --profile    callgrind of the round trip
"""
import argparse
import math
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "scripts"))
from form_geometry import widget_rect  # noqa: E402
READS = 2000          # round trips per side
BLOCKS = 4            # ... taken in alternating blocks, so both see the same machine
WARMUP = 50
LONG_READS = 10000    # for the memory figure
POLL_SECONDS = 60
STARTS = 20


def fail(message):
    sys.exit(f"bench: {message}")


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


def run(cmd, env, timeout):
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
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
    """An X server on the first free display from :70 on, stopped by its pid."""

    def __enter__(self):
        for n in range(70, 100):
            if not Path(f"/tmp/.X{n}-lock").exists() and not Path(f"/tmp/.X11-unix/X{n}").exists():
                break
        else:
            fail("no free X display")
        self.display = f":{n}"
        # Wide enough that the paint floor, at the top left, lies clear of
        # the tool's window in the middle.
        self.process = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1920x1200x24",
                                         "-nolisten", "tcp", "-dpi", "96"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=self.display)
        deadline = time.monotonic() + 10
        while subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode != 0:
            if time.monotonic() > deadline or self.process.poll() is not None:
                fail(f"Xvfb {self.display} did not come up")
            time.sleep(0.05)
        return self

    def __exit__(self, *_):
        stop(self.process)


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
            fail(f"ht7250-sim did not get ready: {line!r}")
        self.device = match.group(2)

    def replies(self):
        with open(self.log) as f:
            return sum(1 for line in f if line.startswith("tx "))

    def stop(self):
        stop(self.process)


def summary(micros):
    return statistics.median(micros), percentile(micros, 99)


# --- the measurements -------------------------------------------------------

def per_exchange(out, key, exchanges="exchanges"):
    return float(out[key][0]) / int(out[exchanges][0])


def round_trips(build, env, sim):
    """Tool, paint floor and libmodbus in alternating blocks, the same machine for all."""
    times = {"reads": [], "still": []}
    cpu = {"reads": 0.0, "still": 0.0, "floor": 0.0, "floor_still": 0.0}
    floor_reply = []
    switches = {"reads": 0.0, "floor": 0.0}
    peer = []
    peer_cpu = 0.0
    qt_serial = []
    per_block = READS // BLOCKS
    for _ in range(BLOCKS):
        for mode in times:  # "still": the same reads with the window's painting held off
            t = run([build / "bench/bench-window", mode, str(per_block), str(WARMUP)], env, 300)
            if t["mismatches"] != ["0"]:
                fail(f"the fields did not show the reply in {t['mismatches'][0]} reads ({mode})")
            times[mode] += map(float, t["rtt_us"])
            cpu[mode] += per_exchange(t, "cpu_s") * per_block
            if mode in switches:
                switches[mode] += per_exchange(t, "voluntary_switches") / BLOCKS
        f = run([build / "bench/bench-paint-floor", "reads", str(per_block), str(WARMUP)], env, 300)
        cpu["floor"] += per_exchange(f, "cpu_s") * per_block
        switches["floor"] += per_exchange(f, "voluntary_switches") / BLOCKS
        f = run([build / "bench/bench-paint-floor", "still", str(per_block), str(WARMUP)], env, 300)
        cpu["floor_still"] += per_exchange(f, "cpu_s") * per_block
        floor_reply += map(float, f["reply_us"])
        p = run([build / "bench/bench-modbus", sim.link, str(per_block), str(WARMUP)], env, 300)
        if p["registers"] != ["2534", "5530", "0", "0", "9600"]:
            fail(f"libmodbus read {p['registers']}")
        peer += map(float, p["rtt_us"])
        peer_cpu += float(p["cpu_s"][0])
        q = run([build / "bench/bench-qtserial", sim.link, str(per_block), str(WARMUP)], env, 300)
        qt_serial += map(float, q["rtt_us"])
    return {"tool": summary(times["reads"]), "still": summary(times["still"]),
            "peer": summary(peer), "qt_serial": summary(qt_serial),
            "tool_cpu_per_exchange_us": cpu["reads"] / len(times["reads"]) * 1e6,
            "still_cpu_per_exchange_us": cpu["still"] / len(times["still"]) * 1e6,
            "floor_cpu_per_exchange_us": cpu["floor"] / len(times["reads"]) * 1e6,
            "floor_still_cpu_per_exchange_us": cpu["floor_still"] / len(times["reads"]) * 1e6,
            "floor_reply": summary(floor_reply),
            "switches": switches,
            "peer_cpu_per_exchange_us": peer_cpu / len(peer) * 1e6}


def memory_over_exchanges(build, env):
    m = run([build / "bench/bench-window", "reads", str(LONG_READS), "0"], env, 600)
    return int(m["rss_kb_after_startup"][0]), int(m["rss_kb_after_reads"][0])


def widget_centre(name):
    """Centre of a control in window coordinates, from the form."""
    rect = widget_rect(ROOT / "ui/frmmain.ui", name)
    if not rect:
        fail(f"no {name} in ui/frmmain.ui")
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def cpu_ticks(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime, all threads


def voluntary_switches(pid):
    """Of all threads: each is a sleep the thread woke up from."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    fail(f"no VmRSS for {pid}")


def poll_real_tool(build, env, sim):
    """ht7250-tool itself, set to 50 ms and started with its own buttons."""
    xenv = dict(env, HT7250_COM1=sim.link)
    tool = subprocess.Popen([build / "tool/ht7250-tool"], env=xenv,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def xdo(*args):
            return subprocess.run(["xdotool", *args], env=xenv, capture_output=True, text=True,
                                  timeout=30, check=True).stdout
        window = xdo("search", "--sync", "--onlyvisible", "--pid", str(tool.pid)).split()[0]
        # The checking driver's window lies in the same place; whichever maps
        # last is on top, and the clicks must reach the tool's.
        xdo("windowraise", window)
        x, y = widget_centre("txtTimerSet")
        xdo("mousemove", "--window", window, "--sync", str(x), str(y), "click", "--repeat", "2", "1")
        xdo("windowfocus", "--sync", window)
        xdo("type", "--delay", "20", "50")
        x, y = widget_centre("cmdOneM")
        xdo("mousemove", "--window", window, "--sync", str(x), str(y), "click", "1")
        xdo("mousemove", "0", "0")  # no hover effects during the run
        time.sleep(2)  # polling settles; the counts below start after it
        ticks0, replies0, t0 = cpu_ticks(tool.pid), sim.replies(), time.monotonic()
        rss0, switches0 = rss_kb(tool.pid), voluntary_switches(tool.pid)
        time.sleep(POLL_SECONDS)
        ticks1, replies1, t1 = cpu_ticks(tool.pid), sim.replies(), time.monotonic()
        rss1, switches1 = rss_kb(tool.pid), voluntary_switches(tool.pid)
    finally:
        stop(tool)
    seconds = (ticks1 - ticks0) / os.sysconf("SC_CLK_TCK")
    exchanges = replies1 - replies0
    if exchanges < POLL_SECONDS * 10:
        fail(f"the tool polled only {exchanges} times in {POLL_SECONDS} s")
    return {"cpu_percent": 100 * seconds / (t1 - t0), "exchanges": exchanges,
            "cpu_per_exchange_us": seconds / exchanges * 1e6, "rss": (rss0, rss1),
            "switches_per_exchange": (switches1 - switches0) / exchanges}


def poll_checked(build, env, sim):
    """The driver polling the same way, every reply checked against the fields."""
    return subprocess.Popen([build / "bench/bench-window", "poll", str(POLL_SECONDS)],
                            env=dict(env, HT7250_COM1=sim.link), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def floors_polling(build, env):
    """Beside the tool, at the same time: the paint floor on its 50 ms timer,
    the same timer with nothing changed, and a bare C loop sleeping 50 ms."""
    def start(cmd):
        return subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
    return {"floor": start([build / "bench/bench-paint-floor", "poll", str(POLL_SECONDS)]),
            "timer": start([build / "bench/bench-paint-floor", "idle", str(POLL_SECONDS)]),
            "wake": start([build / "bench/bench-wake", str(POLL_SECONDS + 2)])}


def collect(process, what):
    out, err = process.communicate(timeout=POLL_SECONDS + 60)
    if process.returncode != 0:
        fail(f"{what} exited {process.returncode}: {err.strip()[-500:]}")
    return key_values(out)


def start_ups(build, env, sim, config_home):
    """Process start to first top-level window mapped, for the three programs
    in turn; then VmRSS half a second later (the event loop has settled)."""
    programs = {
        "tool": ([build / "tool/ht7250-tool"], dict(env, HT7250_COM1=sim.link)),
        "cutecom": (["cutecom"], dict(env, XDG_CONFIG_HOME=config_home)),
        "floor": ([build / "bench/bench-floor"], env),
    }
    times = {name: [] for name in programs}
    rss = {name: [] for name in programs}
    for round_ in range(STARTS + 1):  # the first round warms the caches and is dropped
        for name, (cmd, penv) in programs.items():
            p = subprocess.Popen([build / "bench/bench-mapwait", *cmd], env=penv,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            pid = int(p.stdout.readline().split()[1])
            mapped = float(p.stdout.readline().split()[1])
            time.sleep(0.5)
            if name == "tool":
                fds = [os.readlink(f) for f in Path(f"/proc/{pid}/fd").iterdir()]
                if sim.device not in fds:
                    fail("ht7250-tool showed its window without COM1 open")
            kb = rss_kb(pid)
            p.communicate("\n", timeout=20)
            if round_:
                times[name].append(mapped)
                rss[name].append(kb)
    return {name: (summary(times[name]), statistics.median(rss[name])) for name in programs}


# --- the table --------------------------------------------------------------

def table(rt, cpu, checked, starts, memory, floors):
    rows = []
    def row(what, figure, reference, ref_name, unit, goal=None, fmt="{:.0f}"):
        ratio = figure / reference if reference else float("nan")
        met = "–" if goal is None else ("yes" if goal(figure, ratio) else "**no**")
        rows.append(f"| {what} | {fmt.format(figure)} {unit} | {fmt.format(reference)} {unit} "
                    f"({ref_name}) | {ratio:.2f} | {met} |")

    (t_med, t_p99), (p_med, p_p99) = rt["tool"], rt["peer"]
    row("Round trip, median", t_med, p_med, "libmodbus", "µs", lambda f, r: r <= 1.2)
    row("Round trip, 99th percentile", t_p99, p_p99, "libmodbus", "µs")
    (h_med, h_p99) = rt["still"]
    row("Round trip, painting held off, median", h_med, p_med, "libmodbus", "µs",
        lambda f, r: r <= 1.5)
    row("Round trip, painting held off, 99th percentile", h_p99, p_p99, "libmodbus", "µs")
    row("CPU per exchange, back-to-back reads", rt["tool_cpu_per_exchange_us"],
        rt["floor_cpu_per_exchange_us"], "paint floor", "µs", lambda f, r: r <= 1.15)
    row("CPU per exchange, back-to-back reads", rt["tool_cpu_per_exchange_us"],
        rt["peer_cpu_per_exchange_us"], "libmodbus", "µs")
    row("CPU per exchange, back-to-back, painting held off", rt["still_cpu_per_exchange_us"],
        rt["peer_cpu_per_exchange_us"], "libmodbus", "µs")
    rate = cpu["exchanges"] / POLL_SECONDS
    row(f"CPU polling at 50 ms, {POLL_SECONDS} s, total", cpu["cpu_percent"],
        rt["peer_cpu_per_exchange_us"] * rate / 1e4, f"libmodbus at {rate:.1f}/s", "% of a core",
        lambda f, r: f < 1.0, "{:.2f}")
    floor, timer, wake = floors["floor"], floors["timer"], floors["wake"]
    floor_poll = per_exchange(floor, "cpu_s") * 1e6
    row("CPU per exchange while polling", cpu["cpu_per_exchange_us"], floor_poll, "paint floor",
        "µs", lambda f, r: r <= 1.15)
    row("CPU per exchange while polling", cpu["cpu_per_exchange_us"],
        rt["peer_cpu_per_exchange_us"], "libmodbus", "µs")
    checked_cpu = per_exchange(checked, "cpu_s") * 1e6
    row("CPU per exchange while polling, checking driver", checked_cpu,
        rt["peer_cpu_per_exchange_us"], "libmodbus", "µs")
    (s_med, s_p99), s_rss = starts["tool"]
    (f_med, f_p99), f_rss = starts["floor"]
    (c_med, c_p99), c_rss = starts["cutecom"]
    row("Start-up to window mapped, median", s_med, f_med, "floor", "ms", lambda f, r: r <= 1.5)
    row("Start-up to window mapped, median", s_med, c_med, "cutecom", "ms", lambda f, r: r < 1.0)
    row(f"Start-up, 99th percentile of {STARTS}", s_p99, f_p99, "floor", "ms")
    row(f"Start-up, 99th percentile of {STARTS}", s_p99, c_p99, "cutecom", "ms")
    row("Resident memory after start-up", s_rss / 1024, f_rss / 1024, "floor", "MiB",
        lambda f, r: r <= 1.3, "{:.1f}")
    row("Resident memory after start-up", s_rss / 1024, c_rss / 1024, "cutecom", "MiB",
        fmt="{:.1f}")
    before, after = memory
    row(f"Resident memory after {LONG_READS:,} exchanges", after / 1024, before / 1024,
        "same process after start-up", "MiB", lambda f, r: r <= 1.02, "{:.1f}")
    r0, r1 = cpu["rss"]
    row(f"Resident memory after {cpu['exchanges']:,} polls (ht7250-tool)", r1 / 1024, r0 / 1024,
        "same process before them", "MiB", lambda f, r: r <= 1.02, "{:.1f}")

    lines = ["| Figure | ht7250-tool | Reference | Ratio | Goal met |",
             "|---|---|---|---|---|", *rows, ""]

    # The floor's own figures, and what a wake-up costs without any painting.
    rows.clear()
    floor_seconds = float(floor["cpu_s"][0])
    row(f"Paint floor: CPU polling at 50 ms, {POLL_SECONDS} s, total",
        100 * floor_seconds / POLL_SECONDS, 1.0, "goal", "% of a core", lambda f, r: f < 1.0,
        "{:.2f}")
    row("Paint floor: CPU per exchange, polling against back to back", floor_poll,
        rt["floor_cpu_per_exchange_us"], "paint floor back to back", "µs")
    timer_wake = per_exchange(timer, "cpu_s", "ticks") * 1e6
    bare_wake = per_exchange(wake, "cpu_s", "wakeups") * 1e6
    row("Paint floor: CPU per wake-up of its 50 ms timer, nothing changed", timer_wake, bare_wake,
        "a C loop sleeping 50 ms", "µs")
    row("Paint floor: wake-ups (voluntary context switches) per exchange while polling",
        per_exchange(floor, "voluntary_switches"), cpu["switches_per_exchange"],
        "ht7250-tool", "", fmt="{:.2f}")
    row("Paint floor: wake-ups per exchange, back to back", rt["switches"]["floor"],
        rt["switches"]["reads"], "ht7250-tool", "", fmt="{:.2f}")
    row("Paint floor: CPU per exchange, back to back, painting held off",
        rt["floor_still_cpu_per_exchange_us"], rt["still_cpu_per_exchange_us"], "ht7250-tool", "µs")
    row("Paint floor: a reply's widget changes, painting held off, median", rt["floor_reply"][0],
        p_med, "libmodbus round trip", "µs")
    row("Qt serial loop, no window: round trip, median", rt["qt_serial"][0], p_med, "libmodbus",
        "µs")
    lines += ["The paint floor (the tool's form making one exchange's widget changes, no serial "
              "port) polling beside the tool in the same 60 s and back to back in the blocks "
              "between the tool's; Qt's serial layer alone in the same blocks:", "",
              "| Figure | Measured | Reference | Ratio | Goal met |",
              "|---|---|---|---|---|", *rows, ""]
    shown, changed = checked["shown_changes"], checked["reply_changes"]
    lines.append(f"Polling check ({checked['exchanges'][0]} replies, simulator with --drift): "
                 f"fields differing from their reply: {checked['mismatches'][0]}; value changes "
                 f"shown per field {' '.join(shown)} of {' '.join(changed)} in the replies.")
    lines.append("")
    lines.append("Paint events per exchange while polling: "
                 + ", ".join(checked["paints_per_exchange"]) + "; the paint floor's: "
                 + ", ".join(floor["paints_per_exchange"]) + ".")
    return "\n".join(lines)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", type=Path)
    parser.add_argument("--profile", action="store_true")
    parser.add_argument("--companion", action="store_true", help="the companion's table alone")
    args = parser.parse_args()
    build = args.build.resolve()
    sim_program = build / "sim/ht7250-sim"
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "HT7250_COM1")}
    from companion import companion_table
    if args.companion:
        with tempfile.TemporaryDirectory(prefix="ht-bench-") as work:
            print(f"- Machine: {machine()}", flush=True)
            print(f"- Before the run: {load()}", flush=True)
            table_text = companion_table(build, env, work)
            print(f"- After the run: {load()}\n")
            print(table_text)
        return

    with tempfile.TemporaryDirectory(prefix="ht-bench-") as work, Xvfb() as x:
        env["DISPLAY"] = x.display
        env["XDG_RUNTIME_DIR"] = work
        if args.profile:
            sim = Sim(sim_program, work, "com1")
            try:
                from profile_round_trip import profile
                profile(build, dict(env, HT7250_COM1=sim.link), work)
            finally:
                sim.stop()
            return

        print(f"- Machine: {machine()}", flush=True)
        print(f"- Before the run: {load()}", flush=True)
        sim = Sim(sim_program, work, "com1")
        try:
            print("round trips ...", file=sys.stderr, flush=True)
            rt = round_trips(build, dict(env, HT7250_COM1=sim.link), sim)
            print("memory over exchanges ...", file=sys.stderr, flush=True)
            memory = memory_over_exchanges(build, dict(env, HT7250_COM1=sim.link))
            config = Path(work) / "cutecom"
            config.mkdir()
            print("start-ups ...", file=sys.stderr, flush=True)
            starts = start_ups(build, env, sim, str(config))
        finally:
            sim.stop()

        print(f"polling {POLL_SECONDS} s ...", file=sys.stderr, flush=True)
        drifting = Sim(sim_program, work, "com1-drift", ["--drift", "--log"], str(Path(work) / "sim.log"))
        checking = Sim(sim_program, work, "com1-check", ["--drift"])
        try:
            driver = poll_checked(build, env, checking)
            floors = floors_polling(build, env)
            cpu = poll_real_tool(build, env, drifting)
            out, err = driver.communicate(timeout=POLL_SECONDS + 60)
            checked = key_values(out)
            if "mismatches" not in checked:
                fail(f"bench-window poll: {err.strip()[-500:]}")
            floors = {name: collect(p, name) for name, p in floors.items()}
        finally:
            drifting.stop()
            checking.stop()
        print("the companion ...", file=sys.stderr, flush=True)
        companion = companion_table(build, env, work)
        print(f"- After the run: {load()}\n")
        print(table(rt, cpu, checked, starts, memory, floors))
        print("\nThe command-line companion, `ht7250`, against the same simulator:\n")
        print(companion)


if __name__ == "__main__":
    main()
