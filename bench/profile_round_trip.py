"""Callgrind of the round trip: two runs of bench-window that differ only in
the number of reads, so whatever start-up costs drops out of the difference."""
import re
import subprocess
import sys
from pathlib import Path

SHORT, LONG = 100, 600
LINE = re.compile(r"^\s*([\d,]+) \([^)]*\)\s+(.*?)(?: \[[^\]]*\])?$")


def callgrind(build, env, work, reads):
    out = Path(work) / f"callgrind.{reads}.%p"
    p = subprocess.Popen(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                          str(build / "bench/bench-window"), "reads", str(reads), "0"],
                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    _, err = p.communicate(timeout=900)
    if p.returncode != 0:
        sys.exit(f"bench: callgrind run failed: {err.strip()[-500:]}")
    # Our pid is valgrind's; a forked child (D-Bus autolaunch) writes a file of its own.
    return Path(str(out).replace("%p", str(p.pid)))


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


def per_exchange(short, long, inclusive):
    (t0, a), (t1, b) = costs(short, inclusive), costs(long, inclusive)
    span = LONG - SHORT
    diff = {name: (b.get(name, 0) - a.get(name, 0)) / span for name in set(a) | set(b)}
    return (t1 - t0) / span, diff


def show(title, entries, count):
    print(title)
    for name, ir in sorted(entries.items(), key=lambda kv: -kv[1])[:count]:
        print(f"  {ir:>10,.0f}  {name[:110]}")


def profile(build, env, work):
    print(f"callgrind: bench-window, {SHORT} and {LONG} reads ...", file=sys.stderr, flush=True)
    short, long = callgrind(build, env, work, SHORT), callgrind(build, env, work, LONG)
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
