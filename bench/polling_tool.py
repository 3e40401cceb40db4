"""ht7250-tool itself, polling as a user sets it going: the bench's polling
rows, its system-call counts and its long run all measure it this way."""
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from common import ROOT, check_display, cpu_seconds, fail, rss_kb, stop

sys.path.insert(0, str(ROOT / "scripts"))
from form_geometry import widget_rect  # noqa: E402


def widget_centre(name):
    """Centre of a control in window coordinates, from the form."""
    rect = widget_rect(ROOT / "window/frmmain.ui", name)
    if not rect:
        fail(f"no {name} in window/frmmain.ui")
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def voluntary_switches(pid):
    """Of all threads: each is a sleep the thread woke up from."""
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


class PollingTool:
    """ht7250-tool itself, as a user starts it, set to 50 ms and started
    with its own buttons through xdotool; stopped on leaving."""

    def __init__(self, build, env, sim, prefix=(), timeout=30):
        """`prefix`: a program the tool runs under, as valgrind, which
        makes its start slower than `timeout` allows."""
        self.env = dict(env, HT7250_COM1=sim.link)
        self.timeout = timeout
        # A file, not a pipe: an hour's warnings must never block the tool.
        self.err = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen([*prefix, build / "tool/ht7250-tool"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=self.err, text=True)
        self.pid = self.process.pid

    def errors(self):
        self.err.seek(0)
        return self.err.read()[-500:]

    def xdo(self, *args):
        try:
            return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                  timeout=self.timeout, check=True).stdout
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
            check_display()
            if self.process.poll() is not None:
                fail(f"ht7250-tool exited {self.process.returncode}: {self.errors()}")
            fail(f"xdotool {' '.join(args)}: {getattr(e, 'stderr', '') or e}")

    def __enter__(self):
        window = self.xdo("search", "--sync", "--onlyvisible", "--pid", str(self.pid)).split()[0]
        # The checking driver's window lies in the same place; whichever maps
        # last is on top, and the clicks must reach the tool's.
        self.xdo("windowraise", window)
        x, y = widget_centre("txtTimerSet")
        self.xdo("mousemove", "--window", window, "--sync", str(x), str(y), "click", "--repeat", "2", "1")
        self.xdo("windowfocus", "--sync", window)
        self.xdo("type", "--delay", "20", "50")
        x, y = widget_centre("cmdOneM")
        self.xdo("mousemove", "--window", window, "--sync", str(x), str(y), "click", "1")
        self.xdo("mousemove", "0", "0")  # no hover effects during the run
        time.sleep(2)  # polling settles; the counts start after it
        return self

    def sample(self):
        if self.process.poll() is not None:
            check_display()
            fail(f"ht7250-tool exited {self.process.returncode} while polling: {self.errors()}")
        return {"cpu": cpu_seconds(self.pid), "rss": rss_kb(self.pid),
                "switches": voluntary_switches(self.pid), "t": time.monotonic()}

    def __exit__(self, *_):
        stop(self.process)
        self.err.close()
