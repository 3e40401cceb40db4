"""How cost grows: ht7250-tool polling at 50 ms for an hour, its CPU and
resident memory each minute; and `ht7250 publish` with 1, 8 and 32
stations on one line, its CPU per read. A plot (matplotlib, Agg) and a
section of docs/performance.md between its markers.
"""
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

from common import ROOT, Sim, cpu_seconds, fail, load, machine, progress, stop
from polling_tool import PollingTool

MINUTE_S = 60
PUBLISH_STATIONS = (1, 8, 32)
PUBLISH_INTERVAL_MS = 200
PUBLISH_S = 60
PLOT = ROOT / "docs/performance-growth.png"
BEGIN = "<!-- bench --growth: begin -->"
END = "<!-- bench --growth: end -->"


def window_hour(build, env, work, minutes):
    """A sample a minute: CPU (% of a core and per exchange) and VmRSS."""
    samples = []
    log = Path(work) / "growth-sim.log"
    with Sim(build / "sim/ht7250-sim", work, "growth", ["--drift", "--log"], str(log)) as sim, \
            PollingTool(build, env, sim) as tool:
        last, replies = tool.sample(), sim.replies()
        for minute in range(1, minutes + 1):
            time.sleep(max(0.0, last["t"] + MINUTE_S - time.monotonic()))
            now, r = tool.sample(), sim.replies()
            seconds, exchanges = now["cpu"] - last["cpu"], r - replies
            if exchanges < MINUTE_S * 10:
                fail(f"the tool polled only {exchanges} times in minute {minute}")
            samples.append({"minute": minute, "cpu_pct": 100 * seconds / (now["t"] - last["t"]),
                            "cpu_us": seconds / exchanges * 1e6, "rss_mib": now["rss"] / 1024,
                            "exchanges": exchanges})
            progress(f"minute {minute} of {minutes}: {samples[-1]['cpu_pct']:.2f} % of a core, "
                     f"{samples[-1]['cpu_us']:.0f} µs an exchange, {samples[-1]['rss_mib']:.1f} MiB")
            last, replies = now, r
    return samples


def publish_missing(build, env):
    done = subprocess.run([build / "cli/ht7250", "publish", "--help"], env=env, capture_output=True,
                          text=True, timeout=30)
    return None if done.returncode == 0 else "`ht7250 publish` is not in this build"


def publish_cost(build, env, work, stations):
    """CPU per read of publish polling `stations` on one line, less its start-up."""
    log = Path(work) / f"publish-{stations}.log"
    args = ["--stations", f"1-{stations}"] if stations > 1 else []
    with Sim(build / "sim/ht7250-sim", work, f"publish-{stations}", [*args, "--log"], str(log)) as sim:
        with tempfile.TemporaryFile("w+") as err:
            sensor = f"{sim.link}:1" + (f"-{stations}" if stations > 1 else "")
            p = subprocess.Popen([build / "cli/ht7250", "publish", "--sensor", sensor,
                                  "--interval", str(PUBLISH_INTERVAL_MS)],
                                 env=env, stdout=subprocess.DEVNULL, stderr=err)
            try:
                time.sleep(2)  # started and polling
                if p.poll() is not None:
                    err.seek(0)
                    fail(f"ht7250 publish exited {p.returncode}: {err.read()[-300:]}")
                c0, r0 = cpu_seconds(p.pid), sim.replies()
                time.sleep(PUBLISH_S)
                c1, r1 = cpu_seconds(p.pid), sim.replies()
            finally:
                stop(p)
    if r1 - r0 < stations:
        fail(f"publish with {stations} stations made {r1 - r0} reads")
    return {"stations": stations, "reads": r1 - r0, "cpu_us": (c1 - c0) / (r1 - r0) * 1e6,
            "round_us": (c1 - c0) / (r1 - r0) * stations * 1e6, "cpu_pct": 100 * (c1 - c0) / PUBLISH_S}


def fitted_change(xs, ys):
    """Least squares: how far the line through the minutes moves from the
    first minute to the last."""
    if len(xs) < 2:
        return 0.0
    mx, my = statistics.mean(xs), statistics.mean(ys)
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den * (xs[-1] - xs[0]) if den else 0.0


def plot(samples, published):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import matplotlib.ticker
    panels = 2 if published else 1
    fig, axes = plt.subplots(1, panels, figsize=(6 * panels, 4), squeeze=False)
    ax = axes[0][0]
    minutes = [s["minute"] for s in samples]
    ax.plot(minutes, [s["cpu_us"] for s in samples], "o-", color="tab:blue", markersize=3)
    ax.set_xlabel("minute of polling at 50 ms")
    ax.set_ylabel("CPU per exchange (µs)", color="tab:blue")
    ax.xaxis.set_major_locator(matplotlib.ticker.MaxNLocator(integer=True))
    # Room above both lines, so that neither hides the other at the top.
    ax.set_ylim(0, 1.3 * max(s["cpu_us"] for s in samples))
    rss = ax.twinx()
    rss.plot(minutes, [s["rss_mib"] for s in samples], "s-", color="tab:red", markersize=3)
    rss.set_ylabel("resident memory (MiB)", color="tab:red")
    rss.set_ylim(0, 1.6 * max(s["rss_mib"] for s in samples))
    ax.set_title("ht7250-tool, a sample a minute")
    if published:
        ax = axes[0][1]
        ax.plot([p["stations"] for p in published], [p["cpu_us"] for p in published], "o-", color="tab:green")
        ax.set_xscale("log", base=2)
        ax.set_xticks([p["stations"] for p in published], [str(p["stations"]) for p in published])
        ax.set_xlabel("stations on the line")
        ax.set_ylabel("CPU per read (µs)")
        ax.set_ylim(bottom=0)
        ax.set_title(f"ht7250 publish, --interval {PUBLISH_INTERVAL_MS}")
    fig.tight_layout()
    fig.savefig(PLOT, dpi=100)
    plt.close(fig)


def growth(build, env, work, minutes):
    minutes = max(1, round(minutes))
    started = time.gmtime()
    commit = subprocess.run(["git", "-C", str(ROOT), "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    progress(f"the window polling for {minutes} minutes ...")
    samples = window_hour(build, env, work, minutes)
    published, why = [], publish_missing(build, env)
    if not why:
        for n in PUBLISH_STATIONS:
            progress(f"publish with {n} stations, {PUBLISH_S} s ...")
            published.append(publish_cost(build, env, work, n))
    plot(samples, published)

    xs = [s["minute"] for s in samples]
    cpu, rss = [s["cpu_us"] for s in samples], [s["rss_mib"] for s in samples]
    lines = [BEGIN,
             f"`bench/run.sh --growth {minutes}`, from {time.strftime('%d %B %Y, %H:%M UTC', started)}, "
             f"commit {commit}; {machine()}; {load()} at the end.", "",
             f"![CPU and memory a minute, and publish's CPU per read]({PLOT.name})", "",
             "| ht7250-tool polling at 50 ms | first minute | last minute | median | "
             "fitted change, first to last minute |",
             "|---|---|---|---|---|",
             f"| CPU per exchange | {cpu[0]:.0f} µs | {cpu[-1]:.0f} µs | {statistics.median(cpu):.0f} µs | "
             f"{fitted_change(xs, cpu):+.0f} µs ({fitted_change(xs, cpu) / statistics.median(cpu) * 100:+.1f} %) |",
             f"| CPU, share of a core | {samples[0]['cpu_pct']:.2f} % | {samples[-1]['cpu_pct']:.2f} % | "
             f"{statistics.median(s['cpu_pct'] for s in samples):.2f} % | "
             f"{fitted_change(xs, [s['cpu_pct'] for s in samples]):+.2f} points |",
             f"| resident memory | {rss[0]:.1f} MiB | {rss[-1]:.1f} MiB | {statistics.median(rss):.1f} MiB | "
             f"{fitted_change(xs, rss):+.2f} MiB |",
             "", f"{sum(s['exchanges'] for s in samples):,} exchanges in {minutes} minute{'s' if minutes > 1 else ''}."]
    if published:
        lines += ["", f"| `ht7250 publish`, one line, `--interval {PUBLISH_INTERVAL_MS}`, {PUBLISH_S} s | "
                  "reads | CPU per read | CPU per round | CPU, share of a core |", "|---|---|---|---|---|"]
        lines += [f"| {p['stations']} station{'s' if p['stations'] > 1 else ''} | {p['reads']:,} | "
                  f"{p['cpu_us']:.0f} µs | {p['round_us']:.0f} µs | {p['cpu_pct']:.2f} % |" for p in published]
    else:
        lines += ["", f"`ht7250 publish` with 1, 8 and 32 stations: not measured: {why}."]
    lines.append(END)
    block = "\n".join(lines)
    print(block)
    doc = ROOT / "docs/performance.md"
    text = doc.read_text()
    if BEGIN in text and END in text:
        text = text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n## How cost grows\n\n" + block + "\n"
    doc.write_text(text)
    progress(f"written into {doc} and {PLOT}")
    return 0
