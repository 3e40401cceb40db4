"""ht7250 publish's benchmark: a round of a line of eight stations against
the line time of its frames, what a dead station among them costs, the CPU
of a read against the companion's watch, and the resident memory over
100,000 reads with a real mosquitto and /metrics on. ht7250-sim with line
timing plays the line. bench.py runs a round of it in each of its rounds,
or alone with --publish.
"""
import json
import os
import pwd
import re
import select
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.request
from datetime import datetime
from pathlib import Path

from common import Sim, Table, cpu_seconds, fail, progress, rss_kb, stop

RATE = 19200
REQUEST, REPLY = 8, 15  # characters of a read of five registers and its reply
TIMEOUT_MS = 112        # the companion's at 19200: the line time and 100 ms
WINDOW = 20             # a dead station's cost, averaged over this many rounds
SIZES = {
    #        rounds of the line (a multiple of WINDOW), polls at 50 ms, the soak's reads
    "full": {"rounds": 60, "polls": 200, "soak": 100_000},
    "quick": {"rounds": 20, "polls": 40, "soak": 10_000},
}
SOAK_FIRST = 1_000


def line_time_ms(stations):
    return stations * (REQUEST + REPLY) * 10 / RATE * 1e3


class Publish:
    """ht7250 publish in the background, its stdout and stderr read as they come."""

    def __init__(self, build, env, args):
        self.process = subprocess.Popen([build / "cli/ht7250", "publish", *map(str, args)], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.err = ""

    def _next(self, timeout, want_out):
        """The next line of stdout (want_out) or of stderr; stderr is kept."""
        deadline = time.monotonic() + timeout
        while True:
            ready, _, _ = select.select([self.process.stdout, self.process.stderr], [], [],
                                        max(0.0, deadline - time.monotonic()))
            if not ready:
                fail(f"ht7250 publish said nothing for {timeout} s: {self.err[-300:]}")
            for stream in ready:
                line = stream.readline()
                if not line:
                    fail(f"ht7250 publish ended: {self.err[-300:]}")
                if stream is self.process.stderr:
                    self.err += line
                    if not want_out:
                        return line
                elif want_out:
                    return line

    def reads(self, count, station, timeout):
        """JSON lines of stdout until `count` of them are of `station`."""
        out = []
        while sum(1 for line in out if line["station"] == station) < count:
            out.append(json.loads(self._next(timeout, True)))
        return out

    def wait_for_err(self, text, timeout):
        while text not in self.err:
            self._next(timeout, False)

    def stop(self):
        stop(self.process)


def stamp(line):
    return datetime.fromisoformat(line["time"]).timestamp()


class PublishBench:
    def __init__(self, build, env, work, quick):
        self.build, self.env, self.work = build, env, work
        self.size = SIZES["quick" if quick else "full"]
        self.soaked = None

    def rounds_of_line(self, stations, silent=None):
        """A line at RATE with line timing, read back to back: the time of
        each round, from the start of station 1's read to its next, in ms."""
        sim_args = ["--stations", "1-8", "--baud", RATE, "--line-timing"]
        if silent:
            sim_args += ["--silent-station", silent]
        n = self.size["rounds"]
        with Sim(self.build / "sim/ht7250-sim", self.work, "line", list(map(str, sim_args))) as sim:
            pub = Publish(self.build, self.env, ["--sensor", f"{sim.link}@{RATE}:{stations}", "--interval", 0, "--json"])
            try:
                if silent:
                    pub.wait_for_err(f"-{silent} offline", 30)
                pub.reads(3, 1, 30)  # warm-up
                lines = pub.reads(n + 1, 1, 120)
            finally:
                pub.stop()
        starts = [stamp(line) for line in lines if line["station"] == 1]
        return [(b - a) * 1e3 for a, b in zip(starts, starts[1:])][:n]

    def polling_cpu(self, rounds):
        """The same station at the same interval, at the same time on two
        simulators: ht7250 watch and ht7250 publish at 50 ms, each over
        `polls` reads after its first, CPU of all their threads."""
        polls = self.size["polls"]
        program = self.build / "sim/ht7250-sim"
        with Sim(program, self.work, "cpu-watch") as a, Sim(program, self.work, "cpu-publish") as b:
            cmds = [[self.build / "cli/ht7250", "watch", "--port", a.link, "--interval", "50"],
                    [self.build / "cli/ht7250", "publish", "--sensor", f"{b.link}:1", "--interval", "50"]]
            procs = [subprocess.Popen(c, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                     for c in cmds]
            try:
                def lines(p, n, timeout):
                    deadline = time.monotonic() + timeout
                    for i in range(n):
                        ready, _, _ = select.select([p.stdout], [], [], max(0.0, deadline - time.monotonic()))
                        if not ready or not p.stdout.readline():
                            fail(f"{' '.join(map(str, p.args[1:2]))}: {i} of {n} lines")
                for p in procs:
                    lines(p, 1, 10)
                before = [cpu_seconds(p.pid) for p in procs]
                for p in procs:
                    lines(p, polls, polls * 0.05 + 30)
                after = [cpu_seconds(p.pid) for p in procs]
            finally:
                for p in procs:
                    stop(p)
        watch, publish = ((x - y) / polls * 1e6 for x, y in zip(after, before))
        rounds.put("pub_poll", publish)
        rounds.put("pub_watch_poll", watch)

    def soak(self):
        """Eight stations back to back (no line timing: the program's own
        pace) to a real mosquitto, /metrics scraped as it goes: resident
        memory at the SOAK_FIRST-th read and at the last."""
        work = Path(tempfile.mkdtemp(dir=self.work))
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        (work / "mosquitto.conf").write_text(f"listener {port} 127.0.0.1\npersistence false\nallow_anonymous true\n"
                                             f"user {pwd.getpwuid(os.geteuid()).pw_name}\n")
        broker = subprocess.Popen(["mosquitto", "-c", work / "mosquitto.conf"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            with Sim(self.build / "sim/ht7250-sim", self.work, "soak", ["--stations", "1-8"]) as sim:
                time.sleep(0.3)
                pub = Publish(self.build, self.env, ["--sensor", f"{sim.link}:1-8", "--interval", 0, "--mqtt",
                                                     f"127.0.0.1:{port}", "--metrics", 0, "--node-id", "soak"])
                try:
                    pub.wait_for_err("/metrics", 10)
                    url = re.search(r"(http://\S+/metrics)", pub.err).group(1)
                    first, t0 = None, time.monotonic()
                    while True:
                        text = urllib.request.urlopen(url, timeout=5).read().decode()
                        n = sum(map(int, re.findall(r"^ht7250_reads_total\{[^}]*\} (\d+)$", text, re.M)))
                        if first is None and n >= SOAK_FIRST:
                            first = (n, rss_kb(pub.process.pid))
                        if n >= self.size["soak"]:
                            last = (n, rss_kb(pub.process.pid))
                            break
                        if time.monotonic() - t0 > 600:
                            fail(f"publish made only {n} reads in 10 minutes")
                        time.sleep(0.05)
                    seconds = time.monotonic() - t0
                finally:
                    pub.stop()
        finally:
            stop(broker)
        self.soaked = (first, last, seconds)

    def round(self, rounds):
        live = self.rounds_of_line("1-8")
        seven = self.rounds_of_line("1-4,6-8")
        dead = self.rounds_of_line("1-8", silent="5")
        rounds.put("pub_live", statistics.mean(live))
        rounds.put("pub_seven", statistics.mean(seven))
        windows = [statistics.mean(dead[i:i + WINDOW]) - statistics.mean(seven) for i in range(0, len(dead), WINDOW)]
        rounds.put("pub_dead", statistics.mean(windows))
        rounds.put("pub_dead_worst", max(windows))
        self.polling_cpu(rounds)
        if self.soaked is None:
            progress("publish's soak ...")
            self.soak()
            (_, rss1), (_, rss2), _ = self.soaked
            rounds.put("pub_rss_gain", (rss2 - rss1) / 1024)


def publish_table(rounds, bench):
    n = bench.size["rounds"]
    t = Table(rounds, "ht7250 publish")
    t.row(f"`publish`: a round of 8 live stations at {RATE}, mean of {n}", "pub_live", line_time_ms(8),
          "the line time of their frames", "ms", "≤ 1.15×", "{:.1f}")
    t.row(f"`publish`: one dead station among 8, what it adds to a round, mean of {n // WINDOW} windows of {WINDOW}",
          "pub_dead", TIMEOUT_MS, "one timeout", "ms", "≤ 0.15×", "{:.1f}")
    t.row(f"`publish`: the same, the worst window of {WINDOW} rounds", "pub_dead_worst", TIMEOUT_MS, "one timeout",
          "ms", fmt="{:.1f}")
    t.row("`publish`: CPU per read at 50 ms, one station", "pub_poll", "pub_watch_poll", "`ht7250 watch`, the same",
          "µs", "≤ 1.5×")
    (n1, rss1), (n2, rss2), seconds = bench.soaked
    t.row(f"`publish`: resident memory gained from read {n1:,} to read {n2:,}, MQTT and /metrics on, one run",
          "pub_rss_gain", 1.0, "goal", "MiB", "≤ 1 MiB", "{:+.2f}")
    lines = [t.text(), "",
             f"The 7 live stations alone: a round of {statistics.median(rounds.values('pub_seven')):.1f} ms "
             f"against {line_time_ms(7):.1f} ms of line time; the dead station is the difference to them. "
             f"Resident memory over the soak (8 stations back to back): {rss1:,} KiB at read {n1:,}, "
             f"{rss2:,} KiB at read {n2:,}, {n2 / seconds:,.0f} reads a second."]
    return "\n".join(lines), t.results
