"""Callgrind of the round trip: two runs of bench-window that differ only in
the number of reads, so whatever start-up costs drops out of the difference.
Then the same for the paint floor, back to back and polling: whether an
exchange after a 50 ms sleep runs more instructions than one back to back."""
import re
import subprocess
import sys
from pathlib import Path

SHORT, LONG = 100, 600
LINE = re.compile(r"^\s*([\d,]+) \([^)]*\)\s+(.*?)(?: \[[^\]]*\])?$")


def callgrind(build, env, work, reads, program="bench-window", mode="reads"):
    """The data file and the program's "key value" output."""
    out = Path(work) / f"callgrind.{program}.{mode}.{reads}.%p"
    args = [str(reads)] + (["0"] if mode == "reads" else [])
    p = subprocess.Popen(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                          str(build / "bench" / program), mode, *args],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    printed, err = p.communicate(timeout=900)
    if p.returncode != 0:
        sys.exit(f"bench: callgrind run failed: {err.strip()[-500:]}")
    # Our pid is valgrind's; a forked child (D-Bus autolaunch) writes a file of its own.
    values = {line.split(" ", 1)[0]: line.split()[1:] for line in printed.splitlines() if line}
    return Path(str(out).replace("%p", str(p.pid))), values


def costs(data, inclusive):
    text = subprocess.run(["callgrind_annotate", f"--inclusive={'yes' if inclusive else 'no'}",
                           "--threshold=100", str(data)],
                          capture_output=True, text=True, check=True).stdout
    table, total = {}, 0
    for line in text.splitlines():
        m = LINE.match(line)
        if not m:
            continue
        ir, name = int(m.group(1).replace(",", "")), m.group(2)
        if name == "PROGRAM TOTALS":
            total = ir
        else:
            table[name.removeprefix("???:")] = table.get(name, 0) + ir
    return total, table


def per_exchange(short, long, inclusive, span=LONG - SHORT):
    (t0, a), (t1, b) = costs(short, inclusive), costs(long, inclusive)
    diff = {name: (b.get(name, 0) - a.get(name, 0)) / span for name in set(a) | set(b)}
    return (t1 - t0) / span, diff


def show(title, entries, count):
    print(title)
    for name, ir in sorted(entries.items(), key=lambda kv: -kv[1])[:count]:
        print(f"  {ir:>10,.0f}  {name[:110]}")


def profile(build, env, work):
    print(f"callgrind: bench-window, {SHORT} and {LONG} reads ...", file=sys.stderr, flush=True)
    (short, _), (long, _) = callgrind(build, env, work, SHORT), callgrind(build, env, work, LONG)
    total, exclusive = per_exchange(short, long, False)
    _, inclusive = per_exchange(short, long, True)
    print(f"Instructions per exchange: {total:,.0f}")
    show("Top entries by own cost, instructions per exchange:", exclusive, 12)
    ours = {n: ir for n, ir in inclusive.items()
            if re.match(r"(frmMain|QtSerialControl)::", n)
            or re.match(r"(QWidgetRepaintManager::paintAndFlush|QPlainTextEdit::setPlainText"
                        r"|QTextDocument::setPlainText|QTextDocument::clear|QPlainTextEdit::clear"
                        r"|QLabel::setText|QLabel::paintEvent|QPlainTextEdit::paintEvent"
                        r"|QLineEdit::setText|QLineEdit::paintEvent|LineShape::paintEvent"
                        r"|QTextEngine::shapeTextWithHarfbuzzNG|QTextLine::draw"
                        r"|QPlainTextDocumentLayout::layoutBlock|QXcbBackingStore::flush"
                        r"|QSerialPort::\w+|QWidget::raise)\(", n)}
    show("The read path, inclusive, instructions per exchange:", ours, 26)

    print("callgrind: bench-paint-floor, back to back and polling ...", file=sys.stderr, flush=True)
    (short, _), (long, _) = (callgrind(build, env, work, n, "bench-paint-floor") for n in (SHORT, LONG))
    floor_total, floor_exclusive = per_exchange(short, long, False)
    print(f"Paint floor, instructions per exchange back to back: {floor_total:,.0f}")
    show("Top entries by own cost, instructions per exchange:", floor_exclusive, 12)
    # Runs of 10 and 20 s: the exchanges between them, start-up and settling dropped.
    polls = [callgrind(build, env, work, s, "bench-paint-floor", "poll") for s in (10, 20)]
    span = int(polls[1][1]["run_exchanges"][0]) - int(polls[0][1]["run_exchanges"][0])
    poll_total, _ = per_exchange(polls[0][0], polls[1][0], False, span)
    print(f"Paint floor, instructions per exchange polling at 50 ms: {poll_total:,.0f}"
          f" ({span} exchanges between a 10 s and a 20 s run)")
    idles = [callgrind(build, env, work, s, "bench-paint-floor", "idle") for s in (10, 20)]
    span = int(idles[1][1]["run_ticks"][0]) - int(idles[0][1]["run_ticks"][0])
    idle_total, _ = per_exchange(idles[0][0], idles[1][0], False, span)
    print(f"Paint floor, the 50 ms timer alone, instructions per wake-up: {idle_total:,.0f}")
