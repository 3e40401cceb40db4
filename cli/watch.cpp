// ht7250 watch: reads at an interval, on stdout and into a CSV record.
#include <QElapsedTimer>
#include <QFileInfo>

#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "csv_writer.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "output.h"

namespace cli {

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
              QStringLiteral("from one read to the next (default 1000; 0: back to back)")});
    line.add({QStringLiteral("count"), QStringLiteral("N"), QStringLiteral("stop after N reads")});
    line.add({QStringLiteral("csv"), QStringLiteral("FILE"),
              QStringLiteral("record every read there, a row each, flushed as it comes (RFC 4180)")});
    line.add({QStringLiteral("append"), {}, QStringLiteral("add to an existing FILE, without a second header")});
    line.addJson();
    line.addExchange(0);
    line.addNotes(QStringLiteral("The CSV columns:\n  ") + readingCsvHeader().join(QLatin1Char(',')) +
                  QStringLiteral("\nThe time is local, ISO 8601 with milliseconds and the offset from UTC;\n"
                                 "a failed read has empty values and its cause in error.\n"
                                 "Exit status 0 when every read was answered, 1 otherwise.\n"));
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    if (line.ports().isEmpty())
        return line.refuse(QStringLiteral("--port is required"));
    int interval = 1000;
    if (line.isSet(QStringLiteral("interval"))) {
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
    if (!csvPath.isEmpty() && !append && QFileInfo::exists(csvPath))
        return line.refuse(QStringLiteral("%1 exists; give --append to add to it").arg(csvPath));

    Session session(resolvePort(line.ports().front()), line.session());
    std::unique_ptr<CsvWriter> csv;
    if (const int opened = openPortAndRecord(session, line, csvPath, readingCsvHeader(), append, &csv))
        return opened;
    Interrupt::instance().install();

    const modbus::Frame request = readingRequest(std::uint8_t(line.station()));
    long long sent = 0, answered = 0;
    LostPort port(session, line.command(), line.rate());
    std::string stamp, text; // reused, so a printed line allocates nothing
    while ((count == 0 || sent < count) && !Interrupt::instance().requested()) {
        QElapsedTimer slot;
        slot.start();
        port.beforeRead();
        const Outcome o = session.exchange(request, line.retries());
        if (o.kind == Outcome::Interrupted)
            break;
        ++sent;
        stamp.clear();
        appendLocalTimeStamp(stamp);
        const QString time =
            csv || line.json() ? QString::fromLatin1(stamp.data(), qsizetype(stamp.size())) : QString();
        const int station = o.ok() ? std::uint8_t(o.reply[0]) : line.station();
        const Source from{session.port(), session.rate(), station};
        Reading r;
        if (o.ok()) {
            ++answered;
            r = readingFrom(o.reply);
        }
        if (csv) {
            if (!csv->write(readingCsvRow(time, from, r, o.cause()))) {
                printErr(QStringLiteral("ht7250 watch: cannot write %1: %2").arg(csvPath, csv->errorString()));
                return Failed;
            }
        }
        if (line.json()) {
            JsonLine json = o.ok() ? readingJson(from, r) : failedJson(from);
            json.string(QStringLiteral("time"), time);
            if (o.ok())
                json.null(QStringLiteral("error"));
            else
                json.string(QStringLiteral("error"), o.cause());
            printOut(json.text());
        } else {
            text = stamp;
            text += ' ';
            if (o.ok())
                appendReadingText(text, r);
            else
                appendUtf8(text, o.cause());
            text += '\n';
            writeOut(text);
        }
        port.afterRead(o);
        if (count == 0 || sent < count)
            pauseUnlessInterrupted(int((port.lost() ? std::max(interval, LostPort::ReopenMs) : interval) - slot.elapsed()));
    }

    const long long failed = sent - answered;
    const QString summary = QStringLiteral("%1 reads sent, %2 answered, %3 failed (%4% lost)")
                                .arg(sent)
                                .arg(answered)
                                .arg(failed)
                                .arg(sent == 0 ? 0.0 : 100.0 * double(failed) / double(sent), 0, 'f', 1);
    if (line.json())
        printErr(summary);
    else
        printOut(summary);
    return failed == 0 ? Done : Failed;
}

} // namespace cli
