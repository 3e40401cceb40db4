#!/usr/bin/python3
"""The paint floor must paint what the window paints in an exchange, or its
figures are no floor for the tool's: the same widgets, as often, offscreen.

  check_paint_floor.py BENCH_WINDOW BENCH_PAINT_FLOOR HT7250_SIM
"""
import os
import re
import select
import subprocess
import sys
import tempfile
from pathlib import Path

READS = 100


def paints(cmd, env):
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"{cmd[0]} exited {done.returncode}: {done.stderr.strip()[-500:]}")
    for line in done.stdout.splitlines():
        if line.startswith("paints_per_exchange"):
            # What every exchange paints. The value fields repaint only when a
            # value changes: against a simulator without drift, at the first
            # reply alone.
            counts = {k: float(v) for k, v in (f.split("=") for f in line.split()[1:])}
            return {k: v for k, v in counts.items() if v >= 0.5}
    sys.exit(f"{cmd[0]} printed no paint counts")


def main():
    window, floor, sim = sys.argv[1:4]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as work:
        link = str(Path(work) / "com1")
        process = subprocess.Popen([sim, "--link", link], stdout=subprocess.PIPE, text=True)
        try:
            ready, _, _ = select.select([process.stdout], [], [], 10)
            if not ready or not re.match(r"ready ", process.stdout.readline()):
                sys.exit("ht7250-sim did not get ready")
            tool = paints([window, "reads", str(READS), "5"], dict(env, HT7250_COM1=link))
        finally:
            process.terminate()
            process.wait(10)
    base = paints([floor, "reads", str(READS), "5"], env)
    print("window:", tool)
    print("floor: ", base)
    # The window quits at its last reply, before painting it, and its first
    # read empties a reply box that is empty already: up to two frames short.
    if tool.keys() != base.keys() or any(abs(tool[k] - base[k]) > 2.5 / READS for k in tool):
        sys.exit("the paint floor does not paint what the window paints")
    if abs(base.get("txtState/viewport", 0) - 2) > 0.01 or abs(base.get("ImgYellow", 0) - 1) > 0.01:
        sys.exit("an exchange no longer paints the reply box twice and the yellow lamp once")


if __name__ == "__main__":
    main()
