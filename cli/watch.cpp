// ht7250 watch: reads at an interval, on stdout and into a CSV record.
#include <chrono>

#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "csv_writer.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "lost_port.h"
#include "output.h"
#include "port.h"
#include "port_open.h"
#include "report.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Reads start on a grid of the interval from the first one, so the pace
// does not drift by what each read and each wake-up take. A read that
// overruns its slot, and a lost port tried again only once a second, move
// the next read to the next free slot.
class Pace
{
public:
    explicit Pace(int intervalMs) : interval_(milliseconds(intervalMs)) {}

    // Waits for the next read's slot (Ctrl-C ends the wait).
    void awaitSlot()
    {
        // The first read waits for nothing and fixes the origin of the grid. readDone measures
        // from that origin, so awaitSlot must have run before it.
        if (reads_++ == 0) {
            start_ = next_ = Clock::now();
            return;
        }
        // Rounded up to whole milliseconds, so that the wait does not end before the slot begins.
        pauseUnlessInterrupted(int(std::chrono::ceil<milliseconds>(next_ - Clock::now()).count()));
    }
    // The read that began at `began` is done; the next one begins no
    // sooner than `atLeast` after it.
    void readDone(Clock::time_point began, milliseconds atLeast)
    {
        // A read that took longer than `atLeast` is due at once; a shorter one holds the next back
        // until `atLeast` has passed since it began.
        const Clock::time_point due = std::max(Clock::now(), began + atLeast);
        // Without an interval there is no grid: the division below would be by zero, and no slot
        // can be skipped.
        if (interval_ == Clock::duration::zero()) {
            next_ = due;
            return;
        }
        // The first slot that begins at or after `due`.
        const long long wanted = ((due - start_) + interval_ - Clock::duration(1)) / interval_;
        // Never the slot just used, even when `due` falls exactly on its start. With an interval
        // of 1000 ms, a first read done at 2300 ms gives wanted = 3, so the next starts at 3000 ms
        // and slots 1 and 2 count as skipped. Done at 40 ms, it gives slot 1 and skips none.
        const long long slot = std::max(slot_ + 1, wanted);
        skipped_ += slot - slot_ - 1;
        slot_ = slot;
        // Computed from the origin and not from the previous slot's wake-up, so lateness does not
        // add up.
        next_ = start_ + interval_ * slot_;
    }
    long long skipped() const { return skipped_; }

private:
    Clock::duration interval_;
    // start_ is the origin of the grid, set once; next_ is the earliest time the coming read may
    // begin.
    Clock::time_point start_, next_;
    long long reads_ = 0;
    // Index of the current read's slot on the grid; it only grows, and slot 0 is the first read's.
    long long slot_ = 0;
    long long skipped_ = 0;
};

} // namespace

// Checks the options, opens the port and the record, then loops: wait for a slot, read, record,
// print, and settle the next slot. Whatever ends the loop, control falls through to the summary,
// and the exit status is chosen there from what went wrong.
int runWatch(const QStringList &args)
{
    CommandLine line(QStringLiteral("watch"),
                     QStringLiteral("--port P [--rate R] [--station S] [--interval MS] [--count N]\n"
                                    "                    [--csv FILE [--append]] [--json]"),
                     QStringLiteral("Reads the sensor at an interval until N reads, answered or not, or until\n"
                                    "Ctrl-C or SIGTERM; then says how many were sent, answered and failed. A\n"
                                    "pulled-out adapter gives 'port lost' reads and is tried again once a second."));
    line.addPort();
    line.addRate();
    line.addStation();
    line.add({QStringLiteral("interval"), QStringLiteral("MS"),
              QStringLiteral("from the start of one read to the next, on a fixed grid from the first (default "
                             "1000; 0: back to back)")});
    line.add({QStringLiteral("count"), QStringLiteral("N"), QStringLiteral("stop after N reads")});
    line.add({QStringLiteral("csv"), QStringLiteral("FILE"),
              QStringLiteral("record every read there, a whole row each, written as it comes (RFC 4180)")});
    line.add({QStringLiteral("append"), {},
              QStringLiteral("add to an existing FILE with this header and a whole last row, without a second "
                             "header")});
    line.addJson();
    line.addExchange(0);
    line.addNotes(QStringLiteral("The CSV columns:\n  ") + readingCsvHeader().join(QLatin1Char(',')) +
                  QStringLiteral("\nThe time is local, when the read began: ISO 8601 with milliseconds and the\n"
                                 "offset from UTC; a failed read has empty values and its cause in error. A read\n"
                                 "that overruns its slot moves the next to the next free one; the summary counts\n"
                                 "the slots skipped.\n"
                                 "Exit status 0 when every read was answered, 1 otherwise, 4 when the record or\n"
                                 "stdout could not be written (the run ends there, with the summary).\n"));
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    int interval = 1000;
    if (line.isSet(QStringLiteral("interval"))) {
        // The upper limit is one day in milliseconds, which fits the int that Pace takes.
        const auto ms = line.wholeNumber(QStringLiteral("interval"), 0, 86400000);
        if (!ms)
            return Usage;
        interval = int(*ms);
    }
    long long count = 0; // 0: no end
    if (line.isSet(QStringLiteral("count"))) {
        const auto n = line.wholeNumber(QStringLiteral("count"), 1, 1000000000000LL);
        if (!n)
            return Usage;
        count = *n;
    }
    const QString csvPath = line.value(QStringLiteral("csv"));
    const bool append = line.isSet(QStringLiteral("append"));
    if (append && csvPath.isEmpty())
        return line.refuse(QStringLiteral("--append goes with --csv"));

    Port port(resolvePort(line.ports().front()), line.wire().rs485);
    Exchange exchange(port, line.wire());
    std::unique_ptr<CsvWriter> csv;
    if (const int opened = openPortAndRecord(port, line, csvPath, readingCsvHeader(), append, &csv))
        return opened;
    Interrupt::instance().install();

    const modbus::Frame request = readingRequest(std::uint8_t(line.station()));
    long long sent = 0, answered = 0;
    LostPort lost(port, line.rate());
    Pace pace(interval);
    QString recordFailure;
    std::string stamp, text; // reused, so a printed line allocates nothing
    while ((count == 0 || sent < count) && !Interrupt::instance().requested()) {
        pace.awaitSlot();
        // The wait also returns on an interrupt, so this second test keeps a read from being sent
        // after Ctrl-C.
        if (Interrupt::instance().requested())
            break;
        // Taken before the lost port is handled, so time spent there counts against this read's
        // slot.
        const Clock::time_point began = Clock::now();
        stamp.clear();
        appendLocalTimeStamp(stamp);
        lost.beforeRead();
        const Outcome o = exchange.send(request, line.retries());
        // A read cut off by the user is neither answered nor failed: it leaves before being
        // counted, recorded or printed.
        if (o.kind == Outcome::Interrupted)
            break;
        ++sent;
        const QString time =
            csv || line.json() ? QString::fromLatin1(stamp.data(), qsizetype(stamp.size())) : QString();
        // An answered read is reported under the address byte of its reply, which tells which
        // sensor spoke when the request went to 250; a failed one has only the station asked for.
        const int station = o.ok() ? std::uint8_t(o.reply[0]) : line.station();
        const Source from{port.name(), port.rate(), station};
        Reading r;
        if (o.ok()) {
            ++answered;
            r = readingFrom(o.reply);
        }
        // The record comes before stdout, so a read that cannot be printed still has its row. When
        // the row itself fails, the run ends without printing that read, though it stays in the
        // counts.
        if (csv && !csv->write(readingCsvRow(time, from, r, o.cause()))) {
            recordFailure = csv->errorString();
            warn(recordFailure);
            break;
        }
        bool written;
        if (line.json()) {
            JsonLine json = o.ok() ? readingJson(from, r) : failedJson(from);
            json.string(QStringLiteral("time"), time);
            // The key is present in answered reads too, as null, so each JSON line can be tested
            // the same way.
            if (o.ok())
                json.null(QStringLiteral("error"));
            else
                json.string(QStringLiteral("error"), o.cause());
            written = printOut(json.text());
        } else {
            text = stamp;
            text += ' ';
            if (o.ok())
                appendReadingText(text, r);
            else
                appendUtf8(text, o.cause());
            text += '\n';
            written = writeOut(text);
        }
        if (!written)
            break;
        // Must come before readDone, which uses the lost state this outcome leaves to decide how
        // long to hold back the next read.
        lost.afterRead(o);
        pace.readDone(began, lost.lost() ? milliseconds(LostPort::ReopenMs) : milliseconds(0));
    }

    const long long failed = sent - answered;
    QString summary = QStringLiteral("%1 reads sent, %2 answered, %3 failed (%4% lost)")
                          .arg(sent)
                          .arg(answered)
                          .arg(failed)
                          .arg(sent == 0 ? 0.0 : 100.0 * double(failed) / double(sent), 0, 'f', 1);
    if (pace.skipped() > 0)
        summary += QStringLiteral(", %1 slots skipped").arg(pace.skipped());
    // With JSON on stdout, or stdout gone, the summary is for people only;
    // a reader that went away wants nothing more.
    if (stdoutReaderGone())
        return Done;
    // True only when the summary really reached stdout; each path below uses it to send the
    // summary to stderr instead, so it is not shown twice.
    const bool toStdout = !line.json() && stdoutFailure().isEmpty() && printOut(summary);
    if (!recordFailure.isEmpty()) {
        if (!toStdout)
            printErr(summary);
        // A failed record outranks failed reads: this return comes before the test for them, so
        // the status is WriteFailed even if some reads also went unanswered.
        return failSaid(WriteFailed, recordFailure);
    }
    if (failed > 0)
        return toStdout ? failSaid(Failed, summary) : fail(Failed, summary);
    if (!toStdout)
        printErr(summary);
    return Done;
}

} // namespace cli
