"""The companion's benchmark: ht7250 against the plain libmodbus loop and
mbpoll on ht7250-sim, the same simulator in the same run. bench.py runs it
after the window's table, or alone with --companion.
"""
import os
import statistics
import subprocess
import time

from bench import Sim, fail, run, stop

READS = 2000      # back-to-back reads a side, in blocks
BLOCKS = 4
SHORT = 50        # the reads of the run whose time is taken off: start-up and warm-up
POLLS = 400       # reads at 50 ms a side (20 s), the two sides at once
STARTS = 30       # whole processes a side
FINDS = 10


def timed(cmd, env, timeout=120):
    """Wall time of a whole process, its CPU (children's rusage) and its exit."""
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read()
    p.stderr.close()
    return time.monotonic() - t0, usage.ru_utime + usage.ru_stime, p.returncode, err


def watch(build, link, count, interval, env):
    cmd = [build / "cli/ht7250", "watch", "--port", link, "--interval", str(interval), "--count", str(count)]
    seconds, cpu, code, err = timed(cmd, env)
    if code != 0:
        fail(f"ht7250 watch exited {code}: {err.strip()[-300:]}")
    return seconds, cpu


def round_trip(build, env, sim):
    """ht7250 watch --interval 0 against the libmodbus loop, in alternating
    blocks. The companion's per-read time is the difference of a long and a
    short run over the reads between them, so its start-up drops out; both
    sides give the mean, as that difference does."""
    per_block = READS // BLOCKS
    ours, theirs = [], []
    for _ in range(BLOCKS):
        long_s, _ = watch(build, sim.link, SHORT + per_block, 0, env)
        short_s, _ = watch(build, sim.link, SHORT, 0, env)
        ours.append((long_s - short_s) / per_block * 1e6)
        p = run([build / "bench/bench-modbus", sim.link, str(per_block), str(SHORT)], env, 300)
        if p["registers"] != ["2534", "5530", "0", "0", "9600"]:
            fail(f"libmodbus read {p['registers']}")
        theirs += map(float, p["rtt_us"])
    return statistics.mean(ours), statistics.mean(theirs), statistics.median(theirs)


def polling_cpu(build, env, work):
    """Both at 50 ms for POLLS reads, at the same time on two simulators.
    The companion's start-up CPU (a run of one read) is taken off."""
    ours_sim = Sim(build / "sim/ht7250-sim", work, "poll-cli")
    theirs_sim = Sim(build / "sim/ht7250-sim", work, "poll-modbus")
    try:
        peer = subprocess.Popen([build / "bench/bench-modbus", theirs_sim.link, str(POLLS), "1", "50"],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        _, cpu = watch(build, ours_sim.link, POLLS, 50, env)
        out, err = peer.communicate(timeout=POLLS * 0.05 + 60)
        if peer.returncode != 0:
            fail(f"bench-modbus polling exited {peer.returncode}: {err.strip()[-300:]}")
        start_cpu = statistics.median(watch(build, ours_sim.link, 1, 0, env)[1] for _ in range(5))
    finally:
        ours_sim.stop()
        theirs_sim.stop()
    peer_cpu = float(out.split("cpu_s ")[1].split()[0])
    return (cpu - start_cpu) / POLLS * 1e6, peer_cpu / POLLS * 1e6, start_cpu * 1e6


def whole_process(build, env, sim):
    """ht7250 read against mbpoll -1, the same read, in turn."""
    mbpoll = ["mbpoll", "-m", "rtu", "-b", "9600", "-d", "8", "-s", "1", "-P", "none", "-a", "1",
              "-t", "4", "-0", "-r", "0", "-c", "5", "-1", "-q", sim.link]
    ours, theirs = [], []
    for _ in range(STARTS + 1):  # the first of each warms the caches
        s, _, code, err = timed([build / "cli/ht7250", "read", "--port", sim.link], env)
        if code != 0:
            fail(f"ht7250 read exited {code}: {err.strip()[-300:]}")
        ours.append(s * 1e3)
        s, _, code, err = timed(mbpoll, env)
        if code != 0:
            fail(f"mbpoll exited {code}: {err.strip()[-300:]}")
        theirs.append(s * 1e3)
    return statistics.median(ours[1:]), statistics.median(theirs[1:])


def find_time(build, env, work, args, expect):
    sim = Sim(build / "sim/ht7250-sim", work, "find", args)
    try:
        times = []
        for _ in range(FINDS):
            s, _, code, err = timed([build / "cli/ht7250", "find", "--port", sim.link], env)
            if code != expect:
                fail(f"ht7250 find exited {code}, not {expect}: {err.strip()[-300:]}")
            times.append(s * 1e3)
    finally:
        sim.stop()
    return statistics.median(times), max(times)


def companion_table(build, env, work):
    sim = Sim(build / "sim/ht7250-sim", work, "cli")
    try:
        rt_ours, rt_theirs, rt_theirs_median = round_trip(build, env, sim)
        proc_ours, proc_theirs = whole_process(build, env, sim)
    finally:
        sim.stop()
    cpu_ours, cpu_theirs, start_cpu = polling_cpu(build, env, work)
    find_2400 = find_time(build, env, work, ["--baud", "2400"], 0)
    find_none = find_time(build, env, work, ["--fault", "silent"], 1)

    rows = []
    def row(what, figure, reference, ref_name, unit, goal, fmt="{:.0f}"):
        ratio = figure / reference if reference else float("nan")
        met = "–" if goal is None else ("yes" if goal(figure, ratio) else "**no**")
        rows.append(f"| {what} | {fmt.format(figure)} {unit} | {fmt.format(reference)} {unit} ({ref_name}) "
                    f"| {ratio:.2f} | {met} |")
    row("Round trip, `watch --interval 0`, mean", rt_ours, rt_theirs, "libmodbus loop, mean", "µs",
        lambda f, r: r <= 1.2)
    row("CPU per read, polling at 50 ms", cpu_ours, cpu_theirs, "libmodbus loop at 50 ms", "µs",
        lambda f, r: r <= 1.5)
    row("`ht7250 read`, whole process, median", proc_ours, proc_theirs, "`mbpoll -1`", "ms",
        lambda f, r: r <= 1.5, "{:.1f}")
    row(f"`find`, sensor at 2400 (tried last), median of {FINDS}", find_2400[0], 1500, "goal", "ms",
        lambda f, r: f <= 1500)
    row(f"`find`, sensor at 2400, slowest of {FINDS}", find_2400[1], 1500, "goal", "ms", None)
    row(f"`find`, nothing behind the port, median of {FINDS}", find_none[0], 1500, "goal", "ms",
        lambda f, r: f <= 1500)
    row(f"`find`, nothing behind the port, slowest of {FINDS}", find_none[1], 1500, "goal", "ms", None)
    lines = ["| Figure | ht7250 | Reference | Ratio | Goal met |", "|---|---|---|---|---|", *rows, "",
             f"The libmodbus loop's round trip, median: {rt_theirs_median:.0f} µs. The companion's "
             f"start-up and one read, CPU: {start_cpu:.0f} µs (taken off its polling figure)."]
    return "\n".join(lines)


def main_companion(build, env, work):
    print(companion_table(build, env, work))
