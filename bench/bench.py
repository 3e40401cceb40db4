#!/usr/bin/python3
"""The benchmark: ht7250-tool against a plain libmodbus master, cutecom, a
bare Qt window, the paint floor (the tool's own form making an exchange's
widget changes, with no serial port) and Qt's serial layer alone, all against
ht7250-sim on pseudo-terminals, under an Xvfb of its own; then the companion,
ht7250, against libmodbus and mbpoll (companion.py), and ht7250 publish on a
line of eight simulated stations (publish.py). Every figure is taken in
each of several rounds, both sides of a ratio in the same round, and each
ratio is the median of the rounds' with their spread. bench/run.sh builds
what it needs and calls this.

  bench.py BUILD_DIR                 the tables
  bench.py BUILD_DIR --companion     the companion's table alone
  bench.py BUILD_DIR --publish       ht7250 publish's table alone
  bench.py BUILD_DIR --profile       callgrind of the round trip
  bench.py BUILD_DIR --syscalls      system calls and instructions an exchange,
                                     written into docs/performance.md
  bench.py BUILD_DIR --growth [MIN]  the window polling for MIN minutes (60),
                                     and publish with 1, 8 and 32 stations:
                                     a plot and a section of docs/performance.md
  bench.py --compare A.json B.json   whether two runs' ratios agree within 5 %

Exit status: 0 done, 1 a run went wrong, 2 no X display.
"""
import argparse
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

from common import (ROOT, BenchError, Rounds, Sim, Table, Xvfb, check_display, fail, first_value, goals_table,
                    key_values, load, machine, peer_missing, percentile, progress, rss_kb, run, stop)
from polling_tool import PollingTool


ROUNDS = 5            # each ratio is the median of this many rounds' ratios
# Sizes of one round; --quick makes them small, to see that the bench runs.
SIZES = {
    "full": {"reads": 400, "warmup": 50, "long_reads": 10000, "poll_s": 30, "starts": 6},
    "quick": {"reads": 60, "warmup": 10, "long_reads": 500, "poll_s": 5, "starts": 2},
}


def per_exchange(out, key, exchanges="exchanges"):
    return float(first_value(out, key, "a bench program")) / int(first_value(out, exchanges, "a bench program"))


# --- the measurements of one round -----------------------------------------

def round_trips(build, env, sim, size, rounds):
    """Tool, paint floor, Qt's serial loop and libmodbus, one after the other."""
    n, warm = size["reads"], size["warmup"]
    got = {}
    for mode, key in (("reads", "tool"), ("still", "still")):  # "still": painting held off
        t = run([build / "bench/bench-window", mode, str(n), str(warm)], env, 300)
        if t.get("mismatches") != ["0"]:
            fail(f"the fields did not show the reply in {t.get('mismatches')} reads ({mode})")
        rtt = list(map(float, t["rtt_us"]))
        got[f"rt_{key}"], got[f"rt_{key}_p99"] = statistics.median(rtt), percentile(rtt, 99)
        got[f"cpu_{key}"] = per_exchange(t, "cpu_s") * 1e6
        got[f"sw_{key}"] = per_exchange(t, "voluntary_switches")
    f = run([build / "bench/bench-paint-floor", "reads", str(n), str(warm)], env, 300)
    got["cpu_floor"] = per_exchange(f, "cpu_s") * 1e6
    got["sw_floor"] = per_exchange(f, "voluntary_switches")
    f = run([build / "bench/bench-paint-floor", "still", str(n), str(warm)], env, 300)
    got["cpu_floor_still"] = per_exchange(f, "cpu_s") * 1e6
    got["floor_reply"] = statistics.median(map(float, f["reply_us"]))
    q = run([build / "bench/bench-qtserial", sim.link, str(n), str(warm)], env, 300)
    got["rt_qtserial"] = statistics.median(map(float, q["rtt_us"]))
    if not peer_missing(build):
        p = run([build / "bench/bench-modbus", sim.link, str(n), str(warm)], env, 300)
        if p.get("registers") != ["2534", "5530", "0", "0", "9600"]:
            fail(f"libmodbus read {p.get('registers')}")
        rtt = list(map(float, p["rtt_us"]))
        got["rt_peer"], got["rt_peer_p99"] = statistics.median(rtt), percentile(rtt, 99)
        got["cpu_peer"] = float(p["cpu_s"][0]) / n * 1e6
    rounds.put_all(got)


def memory_over_exchanges(build, env, size):
    m = run([build / "bench/bench-window", "reads", str(size["long_reads"]), "0"], env, 600)
    return (int(first_value(m, "rss_kb_after_startup", "bench-window")),
            int(first_value(m, "rss_kb_after_reads", "bench-window")))


def collect(process, what, seconds):
    try:
        out, err = process.communicate(timeout=seconds + 60)
    except subprocess.TimeoutExpired:
        stop(process)
        fail(f"{what} did not finish")
    if process.returncode != 0:
        check_display()
        fail(f"{what} exited {process.returncode}: {err.strip()[-500:]}")
    return key_values(out)


def polling(build, env, work, size, rounds, checks):
    """At the same time for poll_s seconds: the tool polling at 50 ms, the
    checking driver polling another simulator, the paint floor on its 50 ms
    timer, the same timer with nothing changed, and a bare C loop sleeping
    50 ms."""
    seconds = size["poll_s"]
    log = Path(work) / "sim-poll.log"
    with Sim(build / "sim/ht7250-sim", work, "com1-drift", ["--drift", "--log"], str(log)) as drifting, \
            Sim(build / "sim/ht7250-sim", work, "com1-check", ["--drift"]) as checking:
        def start(cmd, penv=env):
            return subprocess.Popen(cmd, env=penv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        others = {
            "bench-window poll": start([build / "bench/bench-window", "poll", str(seconds)],
                                       dict(env, HT7250_COM1=checking.link)),
            "bench-paint-floor poll": start([build / "bench/bench-paint-floor", "poll", str(seconds)]),
            "bench-paint-floor idle": start([build / "bench/bench-paint-floor", "idle", str(seconds)]),
            "bench-wake": start([build / "bench/bench-wake", str(seconds + 2)]),
        }
        try:
            with PollingTool(build, env, drifting) as tool:
                a, replies0 = tool.sample(), drifting.replies()
                time.sleep(seconds)
                b, replies1 = tool.sample(), drifting.replies()
        except BaseException:
            for p in others.values():
                stop(p)
            raise
        out = {name: collect(p, name, seconds) for name, p in others.items()}
    exchanges = replies1 - replies0
    if exchanges < seconds * 10:
        fail(f"the tool polled only {exchanges} times in {seconds} s")
    checked, floor = out["bench-window poll"], out["bench-paint-floor poll"]
    if "mismatches" not in checked:
        fail("bench-window poll printed no check")
    checks["replies"] += int(checked["exchanges"][0])
    checks["mismatches"] += int(checked["mismatches"][0])
    checks["shown"] = [a + int(b) for a, b in zip(checks["shown"], checked["shown_changes"])]
    checks["changed"] = [a + int(b) for a, b in zip(checks["changed"], checked["reply_changes"])]
    checks["paints"] = checked["paints_per_exchange"]
    checks["floor_paints"] = floor["paints_per_exchange"]
    cpu = b["cpu"] - a["cpu"]
    rounds.put_all({
        "poll_pct": 100 * cpu / (b["t"] - a["t"]),
        "poll_rate": exchanges / (b["t"] - a["t"]),
        "poll_tool": cpu / exchanges * 1e6,
        "poll_sw_tool": (b["switches"] - a["switches"]) / exchanges,
        "poll_rss_before": a["rss"], "poll_rss_after": b["rss"], "poll_exchanges": exchanges,
        "poll_checked": per_exchange(checked, "cpu_s") * 1e6,
        "poll_floor": per_exchange(floor, "cpu_s") * 1e6,
        "poll_floor_pct": 100 * float(floor["cpu_s"][0]) / seconds,
        "poll_sw_floor": per_exchange(floor, "voluntary_switches"),
        "wake_timer": per_exchange(out["bench-paint-floor idle"], "cpu_s", "ticks") * 1e6,
        "wake_bare": per_exchange(out["bench-wake"], "cpu_s", "wakeups") * 1e6,
    })
    if "cpu_peer" in rounds.rounds[-1]:
        rounds.put("poll_peer_pct", rounds.rounds[-1]["cpu_peer"] * rounds.rounds[-1]["poll_rate"] / 1e4)


def map_time(build, cmd, env):
    """bench-mapwait: the program's pid and its time to a mapped window."""
    p = subprocess.Popen([build / "bench/bench-mapwait", *cmd], env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = [p.stdout.readline().split(), p.stdout.readline().split()]
    if [line[:1] for line in lines] != [["pid"], ["mapped_ms"]]:
        _, err = p.communicate("\n", timeout=30)
        check_display()
        fail(f"bench-mapwait {cmd[0]}: {err.strip()[-300:] or 'no figures'}")
    return p, int(lines[0][1]), float(lines[1][1])


def start_ups(build, env, sim, config_home, size, rounds, warm_up):
    """Process start to first top-level window mapped, for the programs in
    turn; then VmRSS half a second later (the event loop has settled)."""
    programs = {
        "tool": ([build / "tool/ht7250-tool"], dict(env, HT7250_COM1=sim.link)),
        "floor": ([build / "bench/bench-floor"], env),
    }
    if shutil.which("cutecom"):
        programs["cutecom"] = (["cutecom"], dict(env, XDG_CONFIG_HOME=config_home))
    else:
        for key in ("start_cutecom", "start_cutecom_max", "rss_cutecom"):
            rounds.not_measured(key, "cutecom is not installed")
    times = {name: [] for name in programs}
    rss = {name: [] for name in programs}
    for i in range(size["starts"] + (1 if warm_up else 0)):  # a first round warms the caches
        for name, (cmd, penv) in programs.items():
            p, pid, mapped = map_time(build, cmd, penv)
            time.sleep(0.5)
            if name == "tool":
                fds = [os.readlink(f) for f in Path(f"/proc/{pid}/fd").iterdir()]
                if sim.device not in fds:
                    fail("ht7250-tool showed its window without COM1 open")
            kb = rss_kb(pid)
            p.communicate("\n", timeout=20)
            if i or not warm_up:
                times[name].append(mapped)
                rss[name].append(kb)
    for name in programs:
        rounds.put(f"start_{name}", statistics.median(times[name]))
        rounds.put(f"start_{name}_max", max(times[name]))
        rounds.put(f"rss_{name}", statistics.median(rss[name]) / 1024)


# --- the tables -------------------------------------------------------------

def window_tables(rounds, memory, checks, size):
    n_starts = size["starts"]
    t = Table(rounds, "ht7250-tool")
    t.row("Round trip, median", "rt_tool", "rt_peer", "libmodbus", "µs", "≤ 1.2×")
    t.row("Round trip, 99th percentile", "rt_tool_p99", "rt_peer_p99", "libmodbus", "µs")
    t.row("Round trip, painting held off, median", "rt_still", "rt_peer", "libmodbus", "µs",
          "≤ 1.5×")
    t.row("Round trip, painting held off, 99th percentile", "rt_still_p99", "rt_peer_p99", "libmodbus", "µs")
    t.row("CPU per exchange, back-to-back reads", "cpu_tool", "cpu_floor", "paint floor", "µs",
          "≤ 1.15×")
    t.row("CPU per exchange, back-to-back reads", "cpu_tool", "cpu_peer", "libmodbus", "µs")
    t.row("CPU per exchange, back-to-back, painting held off", "cpu_still", "cpu_peer", "libmodbus", "µs")
    t.row("CPU polling at 50 ms, total", "poll_pct", "poll_peer_pct", "libmodbus at the same rate",
          "% of a core", "< 1 %", "{:.2f}")
    t.row("CPU per exchange while polling", "poll_tool", "poll_floor", "paint floor", "µs",
          "≤ 1.10×")
    t.row("CPU per exchange while polling", "poll_tool", "cpu_peer", "libmodbus", "µs")
    t.row("CPU per exchange while polling, checking driver", "poll_checked", "cpu_peer", "libmodbus", "µs")
    t.row("Start-up to window mapped, median", "start_tool", "start_floor", "floor", "ms",
          "≤ 1.15×")
    t.row("Start-up to window mapped, median", "start_tool", "start_cutecom", "cutecom", "ms",
          "< 1.0×")
    t.row(f"Start-up, slowest of {n_starts}", "start_tool_max", "start_floor_max", "floor", "ms")
    t.row(f"Start-up, slowest of {n_starts}", "start_tool_max", "start_cutecom_max", "cutecom", "ms")
    t.row("Resident memory after start-up", "rss_tool", "rss_floor", "floor", "MiB",
          "≤ 1.25×", "{:.1f}")
    t.row("Resident memory after start-up", "rss_tool", "rss_cutecom", "cutecom", "MiB", fmt="{:.1f}")
    t.row("Resident memory after a round's polls (ht7250-tool)", "poll_rss_after", "poll_rss_before",
          "same process before them", "MiB", "≤ 1.02×", "{:.1f}", 1 / 1024)
    before, after = memory
    lines = [t.text(), "",
             f"Resident memory of bench-window after {size['long_reads']:,} exchanges, one run: "
             f"{after / 1024:.1f} MiB against {before / 1024:.1f} MiB after start-up "
             f"({after / before:.2f}; goal at most 1.02: {'yes' if after / before <= 1.02 else '**no**'}).", ""]
    results = t.results

    f = Table(rounds, "Measured")
    f.row("Paint floor: CPU polling at 50 ms, total", "poll_floor_pct", 1.0, "goal", "% of a core",
          "< 1 %", "{:.2f}")
    f.row("Paint floor: CPU per exchange, polling against back to back", "poll_floor", "cpu_floor",
          "paint floor back to back", "µs")
    f.row("Paint floor: CPU per wake-up of its 50 ms timer, nothing changed", "wake_timer", "wake_bare",
          "a C loop sleeping 50 ms", "µs")
    f.row("Paint floor: wake-ups (voluntary context switches) per exchange while polling", "poll_sw_floor",
          "poll_sw_tool", "ht7250-tool", "", fmt="{:.2f}")
    f.row("Paint floor: wake-ups per exchange, back to back", "sw_floor", "sw_tool", "ht7250-tool", "",
          fmt="{:.2f}")
    f.row("Paint floor: CPU per exchange, back to back, painting held off", "cpu_floor_still", "cpu_still",
          "ht7250-tool", "µs")
    f.row("Paint floor: a reply's widget changes, painting held off, median", "floor_reply", "rt_peer",
          "libmodbus round trip", "µs")
    f.row("Qt serial loop, no window: round trip, median", "rt_qtserial", "rt_peer", "libmodbus", "µs")
    lines += ["The paint floor (the tool's form making one exchange's widget changes, no serial port) "
              "polling beside the tool at the same time and back to back in each round beside the "
              "tool's reads; Qt's serial layer alone in the same rounds:", "", f.text(), ""]
    lines.append(f"Polling check ({checks['replies']} replies, simulator with --drift): fields differing "
                 f"from their reply: {checks['mismatches']}; value changes shown per field "
                 f"{' '.join(map(str, checks['shown']))} of {' '.join(map(str, checks['changed']))} "
                 f"in the replies.")
    lines.append("")
    lines.append("Paint events per exchange while polling (last round): " + ", ".join(checks["paints"])
                 + "; the paint floor's: " + ", ".join(checks["floor_paints"]) + ".")
    return "\n".join(lines), results + f.results


# --- a run ------------------------------------------------------------------

def record(results, args, started):
    """The ratios as JSON beside the build, for --compare."""
    folder = args.build / "bench-records"
    folder.mkdir(exist_ok=True)
    path = folder / time.strftime("%Y%m%d-%H%M%S.json", time.gmtime(started))
    path.write_text(json.dumps({"started": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(started)),
                                "commit": subprocess.run(["git", "-C", str(ROOT), "describe", "--always",
                                                          "--dirty"], capture_output=True,
                                                         text=True).stdout.strip(),
                                "rounds": args.rounds, "quick": args.quick, "machine": machine(),
                                "rows": results}, indent=1, ensure_ascii=False))
    progress(f"the ratios: {path}")


def compare(a_path, b_path):
    """Each ratio of two runs side by side, and whether they agree within 5 %."""
    a, b = (json.loads(Path(p).read_text()) for p in (a_path, b_path))
    def keyed(run_):
        seen, out = {}, {}
        for r in run_["rows"]:
            # A row may name counts of its own run ("from read 1,604 to read
            # 100,758"): the same row in another run names others.
            key = (re.sub(r"\d[\d,]*", "N", r["what"]), r["ref"])
            seen[key] = seen.get(key, 0) + 1
            out[key + (seen[key],)] = r
        return out
    ra, rb = keyed(a), keyed(b)
    print(f"A: {a['started']}, {a['commit']}; B: {b['started']}, {b['commit']}\n")
    print("| Figure | Reference | Ratio A | Ratio B | B against A | Within 5 % |")
    print("|---|---|---|---|---|---|")
    off = 0
    for key, x in ra.items():
        y = rb.get(key)
        if not y or "ratio" not in x or "ratio" not in y:
            def shown(r):
                return f"{r['ratio']:.2f}" if r and "ratio" in r else "–"
            print(f"| {x['what']} | {key[1]} | {shown(x)} | {shown(y)} | – | – |")
            continue
        diff = (y["ratio"] / x["ratio"] - 1) * 100 if x["ratio"] else float("nan")
        ok = abs(diff) <= 5
        off += not ok
        print(f"| {x['what']} | {key[1]} | {x['ratio']:.2f} | {y['ratio']:.2f} | {diff:+.1f} % | "
              f"{'yes' if ok else '**no**'} |")
    print(f"\n{off} ratios differ by more than 5 %.")
    print("\nEvery goal, both runs (the README's table):\n")
    print("| Figure | Measured, A | Measured, B | Reference, A | Ratio, A | Ratio, B | Goal | Met, A | Met, B |")
    print("|---|---|---|---|---|---|---|---|---|")
    for key, x in ra.items():
        if not x.get("goal"):
            continue
        y = rb.get(key) or {"cells": ["–"] * 6}
        print(f"| {x['cells'][0]} | {x['cells'][1]} | {y['cells'][1]} | {x['cells'][2]} | {x['cells'][3]} | "
              f"{y['cells'][3]} | {x['goal']} | {x['cells'][5]} | {y['cells'][5]} |")
    return 0 if off == 0 else 1


def tables(args, env, work):
    from companion import CompanionBench, companion_table
    from publish import PublishBench, publish_table
    build, size = args.build, SIZES["quick" if args.quick else "full"]
    sim_program = build / "sim/ht7250-sim"
    rounds = Rounds()
    checks = {"replies": 0, "mismatches": 0, "shown": [0] * 5, "changed": [0] * 5,
              "paints": [], "floor_paints": []}
    why = peer_missing(build)
    if why:
        for key in ("rt_peer", "rt_peer_p99", "cpu_peer", "poll_peer_pct"):
            rounds.not_measured(key, why)
    config = Path(work) / "cutecom"
    config.mkdir()
    companion = CompanionBench(build, env, work, args.quick)
    publish = PublishBench(build, env, work, args.quick)
    memory = None
    for i in range(args.rounds):
        rounds.start()
        progress(f"round {i + 1} of {args.rounds}: round trips ...")
        with Sim(sim_program, work, "com1") as sim:
            round_trips(build, dict(env, HT7250_COM1=sim.link), sim, size, rounds)
            if memory is None:
                progress("memory over exchanges ...")
                memory = memory_over_exchanges(build, dict(env, HT7250_COM1=sim.link), size)
            progress("start-ups ...")
            start_ups(build, env, sim, str(config), size, rounds, warm_up=(i == 0))
        progress(f"polling {size['poll_s']} s ...")
        polling(build, env, work, size, rounds, checks)
        progress("the companion ...")
        companion.round(rounds)
        progress("ht7250 publish ...")
        publish.round(rounds)
    window, results = window_tables(rounds, memory, checks, size)
    cli, cli_results = companion_table(rounds, companion)
    pub, pub_results = publish_table(rounds, publish)
    return window, cli, pub, results + cli_results + pub_results


def header(args):
    lines = [f"- Machine: {machine()}", f"- Before the run: {load()}",
             f"- Each ratio: the median of {args.rounds} rounds' ratios, both sides in each round; "
             f"the spread is the lowest and highest of them"]
    if args.quick:
        lines.append("- A quick run (--quick): small rounds, to see that the bench runs; "
                     "its figures are not to be quoted")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path, nargs="?")
    parser.add_argument("--profile", action="store_true", help="callgrind of the round trip")
    parser.add_argument("--companion", action="store_true", help="the companion's table alone")
    parser.add_argument("--publish", action="store_true", help="ht7250 publish's table alone")
    parser.add_argument("--syscalls", action="store_true",
                        help="system calls and instructions an exchange, into docs/performance.md")
    parser.add_argument("--growth", type=float, nargs="?", const=60.0, metavar="MINUTES",
                        help="the window polling for MINUTES (60) and publish with 1, 8, 32 stations")
    parser.add_argument("--rounds", type=int, default=ROUNDS, help=f"rounds (default {ROUNDS})")
    parser.add_argument("--quick", action="store_true", help="small rounds, to see that the bench runs")
    parser.add_argument("--compare", nargs=2, type=Path, metavar=("A", "B"),
                        help="two runs' records (bench-records/*.json) side by side")
    args = parser.parse_args()
    if args.compare:
        return compare(*args.compare)
    if not args.build:
        parser.error("BUILD_DIR is required")
    if args.rounds < (1 if args.quick else ROUNDS):
        parser.error(f"--rounds wants at least {ROUNDS} (at least 1 with --quick)")
    args.build = args.build.resolve()
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "HT7250_COM1")}
    started = time.time()

    if args.companion or args.publish:
        from companion import CompanionBench, companion_table
        from publish import PublishBench, publish_table
        bench_class, table_of, what = ((CompanionBench, companion_table, "the companion") if args.companion
                                       else (PublishBench, publish_table, "ht7250 publish"))
        with tempfile.TemporaryDirectory(prefix="ht-bench-") as work:
            print(header(args), flush=True)
            rounds, bench = Rounds(), bench_class(args.build, env, work, args.quick)
            for i in range(args.rounds):
                progress(f"round {i + 1} of {args.rounds}: {what} ...")
                rounds.start()
                bench.round(rounds)
            text, results = table_of(rounds, bench)
            print(f"- After the run: {load()}\n")
            print(text)
        record(results, args, started)
        return 0

    with tempfile.TemporaryDirectory(prefix="ht-bench-") as work, Xvfb() as x:
        env["DISPLAY"] = x.display
        env["XDG_RUNTIME_DIR"] = work
        if args.profile:
            with Sim(args.build / "sim/ht7250-sim", work, "com1") as sim:
                from profile_round_trip import profile
                profile(args.build, dict(env, HT7250_COM1=sim.link), work)
            return 0
        if args.syscalls:
            from syscalls import syscalls
            return syscalls(args.build, env, work)
        if args.growth is not None:
            from growth import growth
            return growth(args.build, env, work, args.growth)

        print(header(args), flush=True)
        window, cli, pub, results = tables(args, env, work)
        print(f"- After the run: {load()}\n")
        print(window)
        print("\nThe command-line companion, `ht7250`, against the same simulator:\n")
        print(cli)
        print("\n`ht7250 publish` on a line of eight simulated stations with line timing:\n")
        print(pub)
        print("\nEvery goal:\n")
        print(goals_table(results))
    record(results, args, started)
    return 0


def stopped(signum, _frame):
    # Through the with-blocks, so that the X server and simulators stop too.
    raise BenchError(f"stopped by signal {signum}")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, stopped)
    try:
        sys.exit(main())
    except BenchError as e:
        print(f"bench: {e}", file=sys.stderr)
        sys.exit(e.code)
    except KeyboardInterrupt:
        print("bench: interrupted", file=sys.stderr)
        sys.exit(130)
    except (OSError, subprocess.SubprocessError) as e:
        print(f"bench: {e}", file=sys.stderr)
        sys.exit(1)
    except Exception as e:  # a fault of the bench's own: one line, where it happened
        where = traceback.extract_tb(e.__traceback__)[-1]
        print(f"bench: {type(e).__name__}: {e} ({Path(where.filename).name}, line {where.lineno})",
              file=sys.stderr)
        sys.exit(1)
