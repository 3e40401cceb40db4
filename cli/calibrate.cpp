// ht7250 calibrate: waits until the sensor has settled beside a reference,
// writes the offsets that make it read the reference, checks them over one
// more window, and keeps the record.
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>

#include "calibration.h"
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "csv_writer.h"
#include "exit_codes.h"
#include "input_number.h"
#include "interrupt.h"
#include "output.h"
#include "reply.h"

namespace cli {

namespace {

using calibration::Quantity;
using calibration::QuantityCount;

// The sensor is read once a second while it settles and while it is checked.
constexpr int ReadMs = 1000;
constexpr double DefaultTimeout = 15 * 60; // seconds

struct QuantityInfo {
    ht7250::Field value, offset;
    const char *name; // in texts for people
    const char *unit;
    const char *key;  // the JSON keys' prefix
    const char *refOption, *spreadOption;
    double defaultSpread;
};
constexpr QuantityInfo Quantities[QuantityCount] = {
    {ht7250::Temperature, ht7250::TempOffset, "temperature", "℃", "temp", "temp-ref", "temp-spread",
     calibration::DefaultTempSpread},
    {ht7250::Humidity, ht7250::HumOffset, "humidity", "%Rh", "hum", "hum-ref", "hum-spread",
     calibration::DefaultHumSpread},
};

QString unitOf(int q) { return QString::fromUtf8(Quantities[q].unit); }
QString hundredths(long h) { return QString::fromStdString(modbus::formatHundredths(h)); }
// A mean of hundredths, to the thousandth.
QString meanText(double h) { return QString::number(h / 100, 'f', 3); }
QString number(double v) { return QString::number(v, 'g', 10); }
// For people: 25.00, 0.05, but 0.025 and 24.375 as they are.
QString decimals(double v)
{
    const QString two = QString::number(v, 'f', 2);
    return std::abs(two.toDouble() - v) < 1e-9 ? two : number(v);
}
QString minutes(double seconds)
{
    const long s = std::lround(std::floor(seconds));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The register's value, as the reading shows it, in hundredths.
long hundredthsOf(const QString &text) { return std::lround(text.toDouble() * 100); }

enum class Write { None, Written, Failed, Interrupted };

struct Record {
    // Per quantity; only those with a reference are calibrated.
    struct Side {
        std::optional<double> reference;
        double spreadBound = 0;
        std::optional<double> meanBefore, meanAfter; // hundredths
        std::optional<long> spreadBefore, spreadAfter;
        std::optional<long> oldOffset;
        std::optional<calibration::NewOffset> next;
        Write write = Write::None;
        std::optional<bool> confirmed;
    };
    std::array<Side, QuantityCount> side;
    QString started, finished;
    std::optional<double> settledAfter; // seconds
    double duration = 0;
    QString outcome;
};

class Calibration
{
public:
    Calibration(CommandLine &line, Session &session, std::unique_ptr<CsvWriter> csv, const calibration::Targets &targets,
                double window, double timeout, bool dryRun)
        : line_(line), session_(session), csv_(std::move(csv)), port_(session, line.command(), line.rate()),
          targets_(targets), window_(window), timeout_(timeout), dryRun_(dryRun)
    {
        for (int q = 0; q < QuantityCount; ++q) {
            side(q).reference = targets[std::size_t(q)].reference;
            side(q).spreadBound = targets[std::size_t(q)].spread;
        }
    }

    Record::Side &side(int q) { return record_.side[std::size_t(q)]; }
    int run();

private:
    enum Phase { Settle, Verify };
    struct Read {
        Outcome outcome;
        std::optional<calibration::Sample> sample;
        QString cause; // why the read does not count
    };
    Read read(Phase phase);
    bool calibrated(int q) { return side(q).reference.has_value(); }
    void progress(const QString &text);
    void endProgress();
    // "spread 0.03 ℃ 0.10 %Rh over 12/60 s", with the bounds for a message.
    QString spreadsText(const calibration::Window &w, bool bounds);
    int settle(calibration::Window &w);
    int write();
    int verify();
    int finish(const QString &outcome, int code);
    void printSummary();
    void printJson();

    CommandLine &line_;
    Session &session_;
    std::unique_ptr<CsvWriter> csv_;
    LostPort port_;
    const calibration::Targets targets_;
    double window_, timeout_;
    bool dryRun_;
    QElapsedTimer clock_, lastRead_;
    Record record_;
    bool recordFailed_ = false;
    int progressWidth_ = 0;
};

Calibration::Read Calibration::read(Phase phase)
{
    // A read a second, whatever came between: a write, a lost port.
    if (lastRead_.isValid())
        pauseUnlessInterrupted(int(ReadMs - lastRead_.elapsed()));
    lastRead_.start();
    port_.beforeRead();
    Read r;
    r.outcome = session_.exchange(readingRequest(std::uint8_t(line_.station())), line_.retries());
    const double at = double(clock_.elapsed()) / 1000;
    port_.afterRead(r.outcome);
    if (r.outcome.kind == Outcome::Interrupted)
        return r;
    Reading reading;
    int station = line_.station();
    if (r.outcome.ok()) {
        reading = readingFrom(r.outcome.reply);
        station = std::uint8_t(r.outcome.reply[0]);
        calibration::Sample s;
        s.seconds = at;
        for (int q = 0; q < QuantityCount; ++q) {
            const QuantityInfo &info = Quantities[q];
            if (calibrated(q) && reading.words[std::size_t(info.value)] == ht7250::NoReading)
                r.cause = QStringLiteral("no reading");
            s.value[std::size_t(q)] = hundredthsOf(reading.text[std::size_t(info.value)]);
            s.offset[std::size_t(q)] = hundredthsOf(reading.text[std::size_t(info.offset)]);
        }
        if (r.cause.isEmpty())
            r.sample = s;
    } else {
        r.cause = r.outcome.cause();
    }
    if (csv_) {
        const Source from{session_.port(), session_.rate(), station};
        QStringList row = readingCsvRow(localTimeStamp(), from, reading, r.cause);
        row << (phase == Settle ? QStringLiteral("settle") : QStringLiteral("verify"));
        if (!csv_->write(row)) {
            endProgress();
            printErr(QStringLiteral("ht7250 calibrate: cannot write %1: %2")
                         .arg(line_.value(QStringLiteral("csv")), csv_->errorString()));
            recordFailed_ = true;
        }
    }
    return r;
}

void Calibration::progress(const QString &text)
{
    if (!stderrIsTerminal())
        return;
    // Blanks wipe what is left of a longer line before.
    printErrRaw(QLatin1Char('\r') + text.leftJustified(progressWidth_));
    progressWidth_ = int(text.size());
}

void Calibration::endProgress()
{
    if (progressWidth_ > 0)
        printErrRaw(QStringLiteral("\n"));
    progressWidth_ = 0;
}

QString Calibration::spreadsText(const calibration::Window &w, bool bounds)
{
    QStringList parts;
    for (int q = 0; q < QuantityCount; ++q)
        if (calibrated(q))
            parts << hundredths(w.spread(Quantity(q))) + QLatin1Char(' ') + unitOf(q)
                         + (bounds ? QStringLiteral(" (at most %1)").arg(decimals(side(q).spreadBound)) : QString());
    // The window fills from the first reading, and again after a failed one.
    const double covered = std::min(w.span(), window_);
    return QStringLiteral("spread %1 over %2/%3 s")
        .arg(parts.join(bounds ? QStringLiteral(", ") : QStringLiteral(" ")),
             QString::number(covered, 'f', window_ == std::floor(window_) ? 0 : 1), number(window_));
}

int Calibration::settle(calibration::Window &w)
{
    bool first = true;
    for (;;) {
        const Read r = read(Settle);
        if (recordFailed_)
            return finish(QStringLiteral("record failed"), Failed);
        if (r.outcome.kind == Outcome::Interrupted) {
            endProgress();
            printErr(QStringLiteral("ht7250 calibrate: interrupted; nothing written"));
            return finish(QStringLiteral("interrupted"), Failed);
        }
        // The first read tells whether anybody is there at all.
        if (first && !r.outcome.ok()) {
            reportFailure(line_.command(), session_, QStringLiteral("station %1").arg(line_.station()), r.outcome);
            return finish(r.outcome.cause(), Failed);
        }
        first = false;
        const double waited = double(clock_.elapsed()) / 1000;
        if (r.sample)
            w.add(*r.sample);
        else
            w.clear();
        const bool settled = calibration::settled(w, targets_);
        QString state;
        if (!r.sample) {
            state = r.cause + QStringLiteral(", the window starts again");
        } else {
            const calibration::Sample &s = w.last();
            // Short enough for an 80-column terminal, where the line must not wrap.
            state = spreadsText(w, false) + QStringLiteral(", last %1 ℃ %2 %Rh")
                                         .arg(hundredths(s.value[Quantity::Temperature]),
                                              hundredths(s.value[Quantity::Humidity]));
        }
        progress(QStringLiteral("%1 %2 %3").arg(settled ? QStringLiteral("settled") : QStringLiteral("settling"),
                                                 minutes(waited), state));
        if (settled) {
            endProgress();
            record_.settledAfter = waited;
            return Done;
        }
        if (waited >= timeout_) {
            endProgress();
            for (int q = 0; q < QuantityCount; ++q)
                if (!w.empty())
                    side(q).spreadBefore = w.spread(Quantity(q));
            printErr(QStringLiteral("ht7250 calibrate: did not settle within %1: %2; nothing written")
                         .arg(minutes(timeout_), w.empty() ? QStringLiteral("no readings") : spreadsText(w, true)));
            return finish(QStringLiteral("did not settle"), Failed);
        }
    }
}

int Calibration::finish(const QString &outcome, int code)
{
    endProgress();
    record_.outcome = outcome;
    record_.finished = localTimeStamp();
    record_.duration = double(clock_.elapsed()) / 1000;
    if (line_.json())
        printJson();
    else
        printSummary();
    return code;
}

int Calibration::run()
{
    clock_.start();
    record_.started = localTimeStamp();

    calibration::Window before(window_);
    if (const int code = settle(before); code != Done)
        return code;

    bool outOfRange = false;
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        s.meanBefore = before.mean(Quantity(q));
        s.spreadBefore = before.spread(Quantity(q));
        s.oldOffset = before.last().offset[std::size_t(q)];
        if (!calibrated(q))
            continue;
        s.next = calibration::newOffset(Quantity(q), *s.oldOffset, *s.reference, *s.meanBefore);
        if (!s.next->inRange) {
            outOfRange = true;
            printErr(QStringLiteral("ht7250 calibrate: the new %1 offset would be %2 %3, outside -10 to 10; nothing "
                                    "written. A sensor so far off may be faulty, or the reference misplaced.")
                         .arg(QLatin1String(Quantities[q].name))
                         .arg(s.next->exact, 0, 'f', 3)
                         .arg(unitOf(q)));
        }
    }
    if (outOfRange)
        return finish(QStringLiteral("offset out of range"), Usage);
    if (dryRun_)
        return finish(QStringLiteral("dry run"), Done);
    if (const int code = write(); code != Done)
        return code;
    return verify();
}

int Calibration::write()
{
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        if (!calibrated(q))
            continue;
        if (Interrupt::instance().requested()) {
            printErr(QStringLiteral("ht7250 calibrate: interrupted; the %1 offset was not written")
                         .arg(QLatin1String(Quantities[q].name)));
            return finish(QStringLiteral("interrupted"), Failed);
        }
        Outcome back;
        const QString value = hundredths(s.next->hundredths);
        if (writeSetting(session_, line_.command(), Quantities[q].offset, value, s.next->word, line_.station(),
                         line_.retries(), &back)) {
            s.write = Write::Written;
            continue;
        }
        s.write = back.kind == Outcome::Interrupted || Interrupt::instance().requested() ? Write::Interrupted
                                                                                      : Write::Failed;
        return finish(s.write == Write::Interrupted ? QStringLiteral("interrupted") : QStringLiteral("write failed"),
                      Failed);
    }
    return Done;
}

int Calibration::verify()
{
    calibration::Window after(window_);
    std::optional<double> start;
    for (;;) {
        const Read r = read(Verify);
        if (recordFailed_)
            return finish(QStringLiteral("record failed"), Failed);
        if (r.outcome.kind == Outcome::Interrupted) {
            endProgress();
            printErr(QStringLiteral("ht7250 calibrate: interrupted while checking; the offsets written stay in the sensor"));
            return finish(QStringLiteral("interrupted"), Failed);
        }
        if (!r.sample) {
            endProgress();
            printErr(QStringLiteral("ht7250 calibrate: the offsets were written, but a read while checking them "
                                    "failed: %1")
                         .arg(r.cause));
            return finish(QStringLiteral("not confirmed"), Failed);
        }
        after.add(*r.sample);
        if (!start)
            start = r.sample->seconds;
        QStringList means;
        for (int q = 0; q < QuantityCount; ++q)
            if (calibrated(q))
                means << meanText(after.mean(Quantity(q))) + QLatin1Char(' ') + unitOf(q);
        progress(QStringLiteral("%1 %2 of %3: mean %4")
                     .arg(after.complete() ? QStringLiteral("checked") : QStringLiteral("checking"),
                          minutes(r.sample->seconds - *start), minutes(window_), means.join(QStringLiteral(", "))));
        if (after.complete())
            break;
    }
    endProgress();
    bool confirmed = true;
    QStringList misses;
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        s.meanAfter = after.mean(Quantity(q));
        s.spreadAfter = after.spread(Quantity(q));
        if (!calibrated(q))
            continue;
        s.confirmed = calibration::confirms(*s.meanAfter, *s.reference, s.spreadBound);
        if (!*s.confirmed) {
            confirmed = false;
            misses << QStringLiteral("%1 mean %2 %3 against the reference %4, more than %5 %3 off")
                          .arg(QLatin1String(Quantities[q].name), meanText(*s.meanAfter),
                               unitOf(q), decimals(*s.reference), decimals(s.spreadBound / 2));
        }
    }
    if (!confirmed)
        printErr(QStringLiteral("ht7250 calibrate: the offsets were written, but the readings do not confirm them: ")
                 + misses.join(QStringLiteral("; ")));
    return finish(confirmed ? QStringLiteral("confirmed") : QStringLiteral("not confirmed"), confirmed ? Done : Failed);
}

QString writeText(Write w)
{
    switch (w) {
    case Write::None: return QStringLiteral("not written");
    case Write::Written: return QStringLiteral("written and read back");
    case Write::Failed: return QStringLiteral("write failed (see the message above)");
    case Write::Interrupted: return QStringLiteral("interrupted; it may have been written (see ht7250 read)");
    }
    return {};
}

void Calibration::printSummary()
{
    QStringList out;
    const auto put = [&out](const QString &label, const QString &text) { out << label.leftJustified(13) + text; };
    put(QStringLiteral("port:"),
        QStringLiteral("%1, %2 baud, station %3").arg(session_.port().label()).arg(session_.rate()).arg(line_.station()));
    put(QStringLiteral("started:"), record_.started);
    put(QStringLiteral("settled:"), (record_.settledAfter ? QStringLiteral("after %1").arg(minutes(*record_.settledAfter))
                                                          : QStringLiteral("no"))
                                        + QStringLiteral(", over a window of %1 s").arg(number(window_)));
    for (int q = 0; q < QuantityCount; ++q) {
        const Record::Side &s = side(q);
        const QString unit = QLatin1Char(' ') + unitOf(q);
        QStringList lines;
        if (!s.reference) {
            lines << QStringLiteral("not calibrated")
                         + (s.oldOffset ? QStringLiteral(", offset %1%2").arg(hundredths(*s.oldOffset), unit) : QString());
        } else {
            lines << QStringLiteral("reference %1%2").arg(decimals(*s.reference), unit);
            if (s.spreadBefore)
                lines << QStringLiteral("before: %1spread %2%3 (at most %4)")
                             .arg(s.meanBefore ? QStringLiteral("mean %1%2, ").arg(meanText(*s.meanBefore), unit) : QString(),
                                  hundredths(*s.spreadBefore), unit, decimals(s.spreadBound));
            if (s.next) {
                const QString to = s.next->inRange ? hundredths(s.next->hundredths) : QString::number(s.next->exact, 'f', 3);
                const QString what = !s.next->inRange                        ? QStringLiteral("out of range, not written")
                                     : record_.outcome == QLatin1String("dry run") ? QStringLiteral("would be written")
                                                                                   : writeText(s.write);
                lines << QStringLiteral("offset %1 -> %2%3, %4").arg(hundredths(*s.oldOffset), to, unit, what);
            } else if (s.oldOffset) {
                lines << QStringLiteral("offset %1%2, not written").arg(hundredths(*s.oldOffset), unit);
            }
            if (s.meanAfter)
                lines << QStringLiteral("after: mean %1%2, spread %3%2, %4 %5%2 of the reference")
                             .arg(meanText(*s.meanAfter), unit, hundredths(*s.spreadAfter),
                                  s.confirmed.value_or(false) ? QStringLiteral("within") : QStringLiteral("more than"),
                                  decimals(s.spreadBound / 2));
        }
        for (int i = 0; i < lines.size(); ++i)
            put(i == 0 ? QLatin1String(Quantities[q].name) + QLatin1Char(':') : QString(), lines[i]);
    }
    put(QStringLiteral("finished:"), QStringLiteral("%1, after %2").arg(record_.finished, minutes(record_.duration)));
    put(QStringLiteral("outcome:"), record_.outcome);
    printOut(out.join(QLatin1Char('\n')));
}

void Calibration::printJson()
{
    JsonLine json;
    json.string(QStringLiteral("port"), session_.port().name)
        .string(QStringLiteral("device"), session_.port().device)
        .number(QStringLiteral("rate"), session_.rate())
        .number(QStringLiteral("station"), line_.station())
        .string(QStringLiteral("started"), record_.started)
        .number(QStringLiteral("window_s"), number(window_));
    const auto optional = [&json](const QString &key, const std::optional<QString> &value) {
        if (value)
            json.number(key, *value);
        else
            json.null(key);
    };
    for (int q = 0; q < QuantityCount; ++q) {
        const Record::Side &s = side(q);
        const QString k = QLatin1String(Quantities[q].key) + QLatin1Char('_');
        const auto text = [](auto v, auto format) { return v ? std::optional<QString>(format(*v)) : std::nullopt; };
        optional(k + QStringLiteral("ref"), text(s.reference, number));
        json.number(k + QStringLiteral("spread_bound"), number(s.spreadBound));
        optional(k + QStringLiteral("mean_before"), text(s.meanBefore, meanText));
        optional(k + QStringLiteral("spread_before"), text(s.spreadBefore, hundredths));
        optional(k + QStringLiteral("offset_old"), text(s.oldOffset, hundredths));
        optional(k + QStringLiteral("offset_new"),
                 s.next ? std::optional<QString>(s.next->inRange ? hundredths(s.next->hundredths)
                                                                 : QString::number(s.next->exact, 'f', 3))
                        : std::nullopt);
        json.string(k + QStringLiteral("write"), writeText(s.write));
        optional(k + QStringLiteral("mean_after"), text(s.meanAfter, meanText));
        optional(k + QStringLiteral("spread_after"), text(s.spreadAfter, hundredths));
    }
    optional(QStringLiteral("settled_after_s"), record_.settledAfter
                                                    ? std::optional<QString>(QString::number(*record_.settledAfter, 'f', 1))
                                                    : std::nullopt);
    json.string(QStringLiteral("finished"), record_.finished)
        .number(QStringLiteral("duration_s"), QString::number(record_.duration, 'f', 1))
        .string(QStringLiteral("outcome"), record_.outcome);
    printOut(json.text());
}

// A positive number of seconds, ℃ or %Rh for an option, or a usage error.
std::optional<double> positive(CommandLine &line, const QString &name)
{
    const QString text = line.value(name);
    const auto v = input::parseNumber(text.toStdString());
    if (!v || !(*v > 0) || !std::isfinite(*v)) {
        line.refuse(QStringLiteral("--%1 wants a number above 0, not '%2'").arg(name, text));
        return std::nullopt;
    }
    return v;
}

} // namespace

int runCalibrate(const QStringList &args)
{
    CommandLine line(QStringLiteral("calibrate"),
                     QStringLiteral("--port P [--rate R] [--station S] [--temp-ref T] [--hum-ref H]\n"
                                    "                        [--window SECONDS] [--temp-spread D] [--hum-spread D]\n"
                                    "                        [--timeout SECONDS] [--csv FILE] [--json] [--dry-run]"),
                     QStringLiteral("Reads the sensor once a second until it has settled beside the reference: over\n"
                                    "the last --window seconds each calibrated quantity moved by at most its\n"
                                    "spread. Then writes the offset that makes the mean read the reference,\n"
                                    "counting the offset already in the readings, as 设置 writes it (echo and\n"
                                    "read-back), and reads for one more window to check that the mean is within\n"
                                    "half the spread of the reference. Ctrl-C before the write writes nothing."));
    line.addPort();
    line.addRate();
    line.addStation();
    line.add({QStringLiteral("temp-ref"), QStringLiteral("T"), QStringLiteral("the reference temperature, ℃")});
    line.add({QStringLiteral("hum-ref"), QStringLiteral("H"), QStringLiteral("the reference humidity, %Rh")});
    line.add({QStringLiteral("window"), QStringLiteral("SECONDS"),
              QStringLiteral("how long the readings must hold still, and how long the check reads (default 60)")});
    line.add({QStringLiteral("temp-spread"), QStringLiteral("D"),
              QStringLiteral("the most the temperature may move over the window, ℃ (default 0.05)")});
    line.add({QStringLiteral("hum-spread"), QStringLiteral("D"),
              QStringLiteral("the most the humidity may move over the window, %Rh (default 0.2)")});
    line.add({QStringLiteral("timeout"), QStringLiteral("SECONDS"),
              QStringLiteral("give up when it has not settled by then, writing nothing (default 900)")});
    line.add({QStringLiteral("csv"), QStringLiteral("FILE"),
              QStringLiteral("record every read there, as watch does, with the phase (settle, verify)")});
    line.addJson();
    line.add({QStringLiteral("dry-run"), {}, QStringLiteral("say what would be written, and stop")});
    line.addRetriesAndTrace(1);
    line.addNotes(QStringLiteral("One summary on stdout, or with --json one JSON object. Exit status 0 when the\n"
                                 "offsets were written and the readings confirm them (or after --dry-run), 1\n"
                                 "when it did not settle, a write failed or the readings do not confirm, 2 when\n"
                                 "a new offset would be outside -10 to 10 (nothing written).\n"));
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    if (line.ports().isEmpty())
        return line.refuse(QStringLiteral("--port is required"));
    calibration::Targets targets;
    for (int q = 0; q < QuantityCount; ++q) {
        const QuantityInfo &info = Quantities[q];
        calibration::Target &t = targets[std::size_t(q)];
        const QString ref = QLatin1String(info.refOption);
        if (line.isSet(ref)) {
            t.reference = input::parseNumber(line.value(ref).toStdString());
            if (!t.reference)
                return line.refuse(QStringLiteral("--%1 '%2' is not a number").arg(ref, line.value(ref)));
        }
        t.spread = info.defaultSpread;
        if (line.isSet(QLatin1String(info.spreadOption))) {
            const auto v = positive(line, QLatin1String(info.spreadOption));
            if (!v)
                return Usage;
            t.spread = *v;
        }
    }
    if (!targets[Quantity::Temperature].reference && !targets[Quantity::Humidity].reference)
        return line.refuse(QStringLiteral("give --temp-ref, --hum-ref or both"));
    double window = calibration::DefaultWindow, timeout = DefaultTimeout;
    for (const auto &[name, value] : {std::pair{QStringLiteral("window"), &window}, {QStringLiteral("timeout"), &timeout}}) {
        if (!line.isSet(name))
            continue;
        const auto v = positive(line, name);
        if (!v)
            return Usage;
        *value = *v;
    }
    if (window > timeout)
        return line.refuse(QStringLiteral("--window %1 is longer than --timeout %2: it could never settle")
                               .arg(number(window), number(timeout)));
    const QString csvPath = line.value(QStringLiteral("csv"));
    if (!csvPath.isEmpty() && QFileInfo::exists(csvPath))
        return line.refuse(QStringLiteral("%1 exists; a calibration record goes into a new file").arg(csvPath));

    Session session(resolvePort(line.ports().front()), line.session());
    std::unique_ptr<CsvWriter> csv;
    if (const int opened = openPortAndRecord(session, line, csvPath, readingCsvHeader() << QStringLiteral("phase"),
                                             false, &csv))
        return opened;
    Interrupt::instance().install();
    return Calibration(line, session, std::move(csv), targets, window, timeout, line.isSet(QStringLiteral("dry-run"))).run();
}

} // namespace cli
