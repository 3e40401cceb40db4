"""The companion's benchmark: ht7250 against the plain libmodbus loop and
mbpoll on ht7250-sim, and against the line's own time on a simulator that
paces its replies as the line would. bench.py runs a round of it in each of
its rounds, or alone with --companion.
"""
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

from common import Sim, Table, cpu_seconds, fail, peer_missing, run, stop

SIZES = {
    #         reads back to back, seconds polling at 50 ms, line-timed reads, whole processes, finds
    "full": {"reads": 3000, "poll_s": 10, "line_reads": 100, "starts": 6, "finds": 2},
    "quick": {"reads": 300, "poll_s": 2, "line_reads": 20, "starts": 2, "finds": 1},
}
SHORT = 50          # the reads of the run whose time is taken off: start-up and warm-up
LINE_SHORT = 10     # the same at 19200 with line timing, where a read takes 12 ms
POLL_SETTLE_S = 1   # polling at 50 ms before its CPU is counted
LINE_RATE = 19200
# A read of the five registers: 8 characters out, 15 back, 10 bits each.
LINE_TIME_US = (8 + 15) * 10 / LINE_RATE * 1e6


def timed(cmd, env, timeout=120):
    """Wall time of a whole process, its CPU (its own rusage) and its exit."""
    with tempfile.TemporaryFile("w+") as err:
        t0 = time.monotonic()
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=err, text=True)
        killer = threading.Timer(timeout, p.kill)
        killer.start()
        try:
            _, status, usage = os.wait4(p.pid, 0)
        finally:
            killer.cancel()
        seconds = time.monotonic() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        text = err.read()
    if p.returncode == -9:
        fail(f"{' '.join(map(str, cmd))} did not finish in {timeout} s")
    return seconds, usage.ru_utime + usage.ru_stime, p.returncode, text


def mbpoll_missing():
    return None if shutil.which("mbpoll") else "mbpoll is not installed (Debian package mbpoll)"


class CompanionBench:
    def __init__(self, build, env, work, quick):
        self.build, self.env, self.work = build, env, work
        self.size = SIZES["quick" if quick else "full"]
        self.peer_missing = peer_missing(build)

    def ht7250(self, *args):
        return [self.build / "cli/ht7250", *map(str, args)]

    def watch(self, link, count, interval, *extra):
        """Wall time and CPU of a whole `ht7250 watch` run."""
        seconds, cpu, code, err = timed(self.ht7250("watch", "--port", link, "--interval", interval,
                                                    "--count", count, *extra), self.env)
        if code != 0:
            fail(f"ht7250 watch exited {code}: {err.strip()[-300:]}")
        return seconds, cpu

    def round_trip(self, sim, rounds):
        """ht7250 watch --interval 0 against the libmodbus loop. The
        companion's time a read is the difference of a long and a short run
        over the reads between them, so its start-up drops out: a mean, so
        the libmodbus loop's mean stands beside it."""
        n = self.size["reads"]
        long_s, _ = self.watch(sim.link, SHORT + n, 0)
        short_s, _ = self.watch(sim.link, SHORT, 0)
        rounds.put("cli_rt", (long_s - short_s) / n * 1e6)
        if not self.peer_missing:
            p = run([self.build / "bench/bench-modbus", sim.link, str(n), str(SHORT)], self.env, 300)
            if p.get("registers") != ["2534", "5530", "0", "0", "9600"]:
                fail(f"libmodbus read {p.get('registers')}")
            rtt = list(map(float, p["rtt_us"]))
            rounds.put("cli_peer_rt", statistics.mean(rtt))
            rounds.put("cli_peer_rt_median", statistics.median(rtt))

    def line_timed(self, rounds):
        """watch --interval 0 at 19200 against a simulator that paces the
        request's and the reply's characters as the line would (no
        turnaround): the line's time is the floor of a read."""
        n = self.size["line_reads"]
        with Sim(self.build / "sim/ht7250-sim", self.work, "line",
                 ["--line-timing", "--turnaround-ms", "0", "--baud", str(LINE_RATE)]) as sim:
            rate = ("--rate", LINE_RATE)
            long_s, _ = self.watch(sim.link, LINE_SHORT + n, 0, *rate)
            short_s, _ = self.watch(sim.link, LINE_SHORT, 0, *rate)
            rounds.put("cli_line_read", (long_s - short_s) / n * 1e6)
            # The same line under libmodbus: what the simulator's own pacing
            # adds to the line's time, which no master can take off.
            if not self.peer_missing:
                p = run([self.build / "bench/bench-modbus", sim.link, str(n), str(LINE_SHORT), "0",
                         str(LINE_RATE)], self.env, 300)
                rounds.put("cli_line_peer", statistics.mean(map(float, p["rtt_us"])))

    def polling_cpu(self, rounds):
        """Both at 50 ms at the same time on two simulators, each measured
        alike from outside: the CPU of all its threads (schedstat) over the
        same span once both poll steadily, divided by its simulator's
        replies in that span. Start-up stays out of it, not taken off."""
        span = self.size["poll_s"]
        program = self.build / "sim/ht7250-sim"
        logs = [os.path.join(self.work, f"poll-{name}.log") for name in ("cli", "modbus")]
        with Sim(program, self.work, "poll-cli", ["--log"], logs[0]) as ours, \
                Sim(program, self.work, "poll-modbus", ["--log"], logs[1]) as theirs:
            sims = {"cli_poll": ours}
            cmds = {"cli_poll": self.ht7250("watch", "--port", ours.link, "--interval", 50, "--count", 1000000)}
            if not self.peer_missing:
                sims["cli_peer_poll"] = theirs
                cmds["cli_peer_poll"] = [self.build / "bench/bench-modbus", theirs.link, "1000000", "1", "50"]
            procs = {k: subprocess.Popen(c, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         text=True) for k, c in cmds.items()}
            try:
                deadline = time.monotonic() + 30
                while any(sim.replies() < 3 for sim in sims.values()):  # both poll
                    for k, p in procs.items():
                        if p.poll() is not None:
                            fail(f"{cmds[k][0].name} exited {p.returncode} while polling: "
                                 f"{p.stderr.read().strip()[-300:]}")
                    if time.monotonic() > deadline:
                        fail("the companion and the libmodbus loop did not both poll within 30 s")
                    time.sleep(0.1)
                time.sleep(POLL_SETTLE_S)
                before = {k: (cpu_seconds(p.pid), sims[k].replies()) for k, p in procs.items()}
                time.sleep(span)
                after = {k: (cpu_seconds(p.pid), sims[k].replies()) for k, p in procs.items()}
            finally:
                for p in procs.values():
                    stop(p)
        for k in procs:
            reads = after[k][1] - before[k][1]
            if reads < span * 10:
                fail(f"{cmds[k][0].name} read only {reads} times in {span} s at 50 ms")
            rounds.put(k, (after[k][0] - before[k][0]) / reads * 1e6)

    def whole_process(self, sim, rounds, warm_up):
        """ht7250 read against mbpoll -1, the same read, in turn."""
        mbpoll = ["mbpoll", "-m", "rtu", "-b", "9600", "-d", "8", "-s", "1", "-P", "none", "-a", "1",
                  "-t", "4", "-0", "-r", "0", "-c", "5", "-1", "-q", sim.link]
        ours, theirs = [], []
        for i in range(self.size["starts"] + (1 if warm_up else 0)):  # a first start warms the caches
            s, _, code, err = timed(self.ht7250("read", "--port", sim.link), self.env)
            if code != 0:
                fail(f"ht7250 read exited {code}: {err.strip()[-300:]}")
            if i or not warm_up:
                ours.append(s * 1e3)
            if not mbpoll_missing():
                s, _, code, err = timed(mbpoll, self.env)
                if code != 0:
                    fail(f"mbpoll exited {code}: {err.strip()[-300:]}")
                if i or not warm_up:
                    theirs.append(s * 1e3)
        rounds.put("cli_read", statistics.median(ours))
        if theirs:
            rounds.put("cli_mbpoll", statistics.median(theirs))

    def find_time(self, rounds, name, args, expect, extra=()):
        with Sim(self.build / "sim/ht7250-sim", self.work, "find", args) as sim:
            times = []
            for _ in range(self.size["finds"]):
                s, _, code, err = timed(self.ht7250("find", "--port", sim.link, *extra), self.env)
                if code != expect:
                    fail(f"ht7250 find exited {code}, not {expect}: {err.strip()[-300:]}")
                times.append(s * 1e3)
        rounds.put(name, statistics.median(times))
        rounds.put(name + "_max", max(times))

    def round(self, rounds):
        if self.peer_missing:
            for key in ("cli_peer_rt", "cli_peer_rt_median", "cli_peer_poll", "cli_line_peer"):
                rounds.not_measured(key, self.peer_missing)
        if mbpoll_missing():
            rounds.not_measured("cli_mbpoll", mbpoll_missing())
        first = not any("cli_read" in r for r in rounds.rounds)
        with Sim(self.build / "sim/ht7250-sim", self.work, "cli") as sim:
            self.round_trip(sim, rounds)
            self.whole_process(sim, rounds, warm_up=first)
        self.line_timed(rounds)
        self.polling_cpu(rounds)
        self.find_time(rounds, "cli_find_2400", ["--baud", "2400"], 0)
        self.find_time(rounds, "cli_find_none", ["--fault", "silent"], 1)
        # Stations 1 to 250 at 9600: one sensor, 249 addresses silent, the
        # replies paced as the line would.
        self.find_time(rounds, "cli_find_bus", ["--address", "3", "--line-timing"], 0, ["--bus", "--rate", "9600"])


def companion_table(rounds, bench):
    finds = bench.size["finds"]
    t = Table(rounds, "ht7250")
    t.row("Round trip, `watch --interval 0`, mean", "cli_rt", "cli_peer_rt", "libmodbus loop, mean", "µs",
          "≤ 1.05×")
    t.row(f"Time per read, `watch --interval 0` at {LINE_RATE} with line timing", "cli_line_read",
          LINE_TIME_US, "line time of request and reply", "µs", "≤ 1.02×")
    t.row(f"The libmodbus loop on the same line at {LINE_RATE}, mean", "cli_line_peer", LINE_TIME_US,
          "line time of request and reply", "µs")
    t.row("CPU per read, polling at 50 ms", "cli_poll", "cli_peer_poll", "libmodbus loop at 50 ms", "µs",
          "≤ 1.2×")
    t.row("`ht7250 read`, whole process, median", "cli_read", "cli_mbpoll", "`mbpoll -1`", "ms",
          "≤ 1.5×", "{:.1f}")
    t.row(f"`find`, sensor at 2400 (tried last), median of {finds}", "cli_find_2400", 1500, "goal", "ms",
          "≤ 1500 ms")
    t.row(f"`find`, sensor at 2400, slowest of {finds}", "cli_find_2400_max", 1500, "goal", "ms")
    t.row(f"`find`, nothing behind the port, median of {finds}", "cli_find_none", 1500, "goal", "ms",
          "≤ 1500 ms")
    t.row(f"`find`, nothing behind the port, slowest of {finds}", "cli_find_none_max", 1500, "goal", "ms")
    t.row(f"`find --bus --rate 9600`, stations 1 to 250, median of {finds}", "cli_find_bus", 10000, "goal", "ms",
          "≤ 10000 ms")
    notes = []
    if rounds.values("cli_peer_rt_median"):
        notes.append(f"The libmodbus loop's round trip, median: "
                     f"{statistics.median(rounds.values('cli_peer_rt_median')):.0f} µs.")
    notes.append("The CPU per read: of all threads (schedstat), both polling at the same time, over "
                 f"{bench.size['poll_s']} s once both poll, divided by each one's simulator's replies meanwhile.")
    return "\n".join([t.text(), "", " ".join(notes)]), t.results
