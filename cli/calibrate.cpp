// ht7250 calibrate: waits until the sensor has settled beside a reference,
// writes the offsets that make it read the reference, checks them over one
// more window, and keeps the record. ht7250 check is its first half: the
// sensor as found, judged, and nothing written.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include "calibration.h"
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "csv_writer.h"
#include "exit_codes.h"
#include "input_number.h"
#include "interrupt.h"
#include "lone_sensor.h"
#include "lost_port.h"
#include "output.h"
#include "point_recorder.h"
#include "port.h"
#include "port_open.h"
#include "progress_line.h"
#include "reply.h"
#include "report.h"
#include "setting_write.h"

namespace cli {

namespace {

using calibration::Quantity;
using calibration::QuantityCount;

// The sensor is read once a second while it settles and while it is checked.
constexpr int ReadMs = 1000;
// 900 seconds, which the help and the summary show in different forms: as seconds and as 15:00.
constexpr int DefaultSettleTimeout = 15 * 60; // seconds
// 86400 seconds, the upper limit for both --window and --settle-timeout.
constexpr int MaxSeconds = 24 * 60 * 60;
// A reading of -0.01 is the word 0xFFFF, which the window shows as 0.00 and
// which also stands for no reading at all. Near 0 it is taken as the
// window takes it; farther away an offset must not be worked out from it.
constexpr double NoReadingIsZeroWithin = 1;

// The quantity's name and unit are its register's.
struct QuantityInfo {
    // Indexes into ht7250::Registers, from which the name, unit, scale and permitted span are
    // looked up.
    ht7250::Field value, offset;
    const char *key;  // the JSON keys' prefix
    const char *refOption, *spreadOption;
    double defaultSpread;
    double lowest, highest; // a reference: what the register shows and the quantity can be
    const char *name() const { return ht7250::Registers[value].words; }
};
// The rows must stand in the order of calibration::Quantity: loops use the same number q for this
// table, for the targets, for a sample's values and for the record's sides.
constexpr QuantityInfo Quantities[QuantityCount] = {
    {ht7250::Temperature, ht7250::TempOffset, "temp", "temp-ref", "temp-spread", calibration::DefaultTempSpread, -273.15, 200},
    {ht7250::Humidity, ht7250::HumOffset, "hum", "hum-ref", "hum-spread", calibration::DefaultHumSpread, 0, 100},
};
// The sample, the offsets and the record are in hundredths.
static_assert(ht7250::Registers[ht7250::Temperature].scale == 100 && ht7250::Registers[ht7250::Humidity].scale == 100
                  && ht7250::Registers[ht7250::TempOffset].scale == 100 && ht7250::Registers[ht7250::HumOffset].scale == 100,
              "calibrate works in hundredths");
// A spread bound above this would let any reading pass: as wide as an offset may be.
constexpr double MaxSpread = ht7250::Registers[ht7250::TempOffset].highest;

// The unit text holds non-ASCII characters such as ℃, so it is decoded as UTF-8, while the names
// and keys go through QLatin1String.
QString unitOf(int q) { return QString::fromUtf8(ht7250::Registers[Quantities[q].value].unit); }
QString hundredths(long h) { return QString::fromStdString(modbus::formatHundredths(h)); }
// A mean of hundredths, to the thousandth.
QString meanText(double h) { return QString::number(h / 100, 'f', 3); }
// Up to ten significant digits without trailing zeros: 200 stays "200" and 0.05 stays "0.05".
QString number(double v) { return QString::number(v, 'g', 10); }
// For people: 25.00, 0.05, but 0.025 and 24.375 as they are.
QString decimals(double v)
{
    // Two decimals are used only if they lose nothing. 25 gives "25.00", which reads back equal;
    // 0.025 rounds to a value 0.005 away, far beyond 1e-9, so it is written in full.
    const QString two = QString::number(v, 'f', 2);
    return std::abs(two.toDouble() - v) < 1e-9 ? two : number(v);
}
QString minutes(double seconds)
{
    // Rounds down, so a time is not shown before it is reached: 75.9 s gives 1:15. There is no
    // hours part, so 3600 s gives 60:00.
    const long s = std::lround(std::floor(seconds));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// An offset as the sensor holds it: -0.01 is the word 0xFFFF, whatever the
// window shows for it.
long offsetOf(std::uint16_t word) { return std::int16_t(word); }

// None covers a quantity without a reference, a dry run, and a write that was not reached.
// Interrupted is kept apart from Failed because the sensor may have taken the value.
enum class Write { None, Written, Failed, Interrupted };
// All modes settle and judge the sensor as found. Check stops there, DryRun also works out the
// offsets, and Calibrate goes on to write and verify.
enum class Mode { Calibrate, DryRun, Check };

// A reference as typed, for the CSV: "25.00" keeps its digits.
QString typed(const CommandLine &line, const QString &option) { return line.value(option).trimmed(); }
// The same in JSON, where it is a number as JSON writes one; else as read.
QString jsonNumber(const QString &text, double value)
{
    // JSON's own number grammar. "25.00" matches and keeps its zeros; "+25" or ".5" does not match
    // and is written anew from the parsed value, as 25 or 0.5.
    static const QRegularExpression json(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    return json.match(text).hasMatch() ? text : QString::number(value, 'g', 10);
}

// Filled in as the run proceeds and read by finish(), the summary and the JSON. An empty optional
// means that the run did not get that far, and it is left out of the summary or given as null.
struct Record {
    // Per quantity; only those with a reference are calibrated.
    struct Side {
        // In the quantity's unit, unlike the means, spreads and old offset below, which are in
        // hundredths. A reference of 25 stands beside a mean of 2437.5, which is 24.375.
        std::optional<double> reference;
        double spreadBound = 0;
        std::optional<double> meanBefore, meanAfter; // hundredths
        std::optional<long> spreadBefore, spreadAfter;
        std::optional<long> oldOffset;
        // Also set when the offset is out of range or the run is a dry one. Look at inRange before
        // using its hundredths, and at `write` to learn what was done with it.
        std::optional<calibration::NewOffset> next;
        Write write = Write::None;
        // Set only after a full check window, and only for a quantity with a reference.
        std::optional<bool> confirmed;
        // Counts settling and checking together, for a quantity without a reference too.
        int noReadingWords = 0;    // reads that held 0xFFFF
        bool noReadingIsZero = false; // and they counted as 0.00, not as failed reads
        QString typedReference;       // as given on the command line
        std::optional<QuantityPoint> asFound, asLeft; // judged by the lab's rule
    };
    std::array<Side, QuantityCount> side;
    QString started, finished;
    // Empty until the window has settled, which is how the summary knows to say "no".
    std::optional<double> settledAfter; // seconds
    double duration = 0;
    QString outcome;
    QString error; // the words of a failure, as stderr had them
    int exit = 0;
};

// One run: settle() fills a window, keepPoint() judges it, run() works out the offsets, write()
// sends them and verify() fills a second window. read() serves both windows, and the run's ends go
// through finish(). The command line, exchange and recorder are held by reference and must outlive
// the object.
class Calibration
{
public:
    Calibration(CommandLine &line, Exchange &exchange, std::unique_ptr<CsvWriter> csv, const calibration::Targets &targets,
                int window, int timeout, Mode mode, const PointRecorder &recorder)
        : line_(line), exchange_(exchange), csv_(std::move(csv)), port_(exchange.port(), line.rate()),
          targets_(targets), window_(window), timeout_(timeout), mode_(mode), recorder_(recorder)
    {
        for (int q = 0; q < QuantityCount; ++q) {
            // Copies the targets into the record, so that the printing code finds the references
            // and bounds there even when the run fails at its first read.
            Record::Side &s = side(q);
            s.typedReference = typed(line, QLatin1String(Quantities[q].refOption));
            s.reference = targets[std::size_t(q)].reference;
            s.spreadBound = targets[std::size_t(q)].spread;
            // A reference of 0.5 lets 0xFFFF count as 0.00; one of 25 makes it a failed read.
            // Without a reference it also counts as 0.00, so that a quantity nobody asked about
            // cannot restart the window.
            s.noReadingIsZero = !s.reference || std::abs(*s.reference) <= NoReadingIsZeroWithin;
        }
    }

    Record::Side &side(int q) { return record_.side[std::size_t(q)]; }
    int run();

private:
    enum Phase { Settle, Verify };
    // Either `sample` is set and `cause` is empty, or the read failed and `cause` says why. An
    // interrupted read has neither, so callers must look at the outcome's kind before the sample.
    struct Read {
        Outcome outcome;
        std::optional<calibration::Sample> sample;
        QString cause; // why the read does not count
    };
    Read read(Phase phase);
    // A quantity without a reference is still read, averaged and reported, but no offset is worked
    // out or written for it.
    bool calibrated(int q) { return side(q).reference.has_value(); }
    // "spread 0.03 ℃ 0.10 %Rh over 12/60 s", with the bounds for a message.
    QString spreadsText(const calibration::Window &w, bool bounds);
    // settle() and write() return Done when the run may go on. Any other code comes from finish(),
    // which has already reported the end, so the caller must return it at once and not call
    // finish() again.
    int settle(calibration::Window &w);
    int write();
    int verify();
    // The end of the run: its outcome, and for a failure its words, which
    // stderr gets too.
    int finish(const QString &outcome, int code, const QString &error = {});
    // The point of a phase's window, judged, into the record; false when
    // the record could not take it.
    bool keepPoint(const QString &phase, const calibration::Window &w);
    // The summary row's outcome: "confirmed; humidity: as found fail (...); as left pass (...)".
    QString outcomeText() const;
    Source source() const { return {exchange_.port().name(), exchange_.port().rate(), line_.station()}; }
    void printSummary();
    void printJson();

    CommandLine &line_;
    Exchange &exchange_;
    // Null when no CSV is being written; it is tested before each use.
    std::unique_ptr<CsvWriter> csv_;
    LostPort port_;
    const calibration::Targets targets_;
    // The timeout is applied twice: to the settling, counted from the start of the run, and to the
    // check, counted from its own start.
    int window_, timeout_; // seconds
    Mode mode_;
    const PointRecorder &recorder_;
    // The id of the as-found point, set by keepPoint() and put into the as-left point so that the
    // two can be matched.
    QString asFoundId_;
    QString phaseStarted_; // of the phase whose point comes next
    // clock_ runs from the start of run() and gives each time in seconds. lastRead_ is not valid
    // until the first read, which therefore goes out without a pause.
    QElapsedTimer clock_, lastRead_;
    Record record_;
    // Shared by the CSV and the point record. Once it holds words, finish() leaves out the CSV's
    // summary row.
    QString recordFailure_;
    ProgressLine progress_;
};

// Makes one read, turns it into a sample or a cause, and adds its CSV row. It does not end the run
// itself: a failed CSV write is left in recordFailure_, which callers check right after the call.
Calibration::Read Calibration::read(Phase phase)
{
    // A read a second, whatever came between: a write, a lost port.
    if (lastRead_.isValid())
        pauseUnlessInterrupted(int(ReadMs - lastRead_.elapsed()));
    // Restarted before the exchange, so the second is counted from start to start. An exchange
    // that takes 300 ms leaves a pause of about 700 ms, not a full second more.
    lastRead_.start();
    const QString time = localTimeStamp();
    port_.beforeRead();
    Read r;
    r.outcome = exchange_.send(readingRequest(std::uint8_t(line_.station())), line_.retries());
    // The sample's time is taken once the exchange is over, retries included, while the CSV's time
    // stamp was taken before it.
    const double at = double(clock_.elapsed()) / 1000;
    port_.afterRead(r.outcome);
    // Leaves before the CSV part, so an interrupted read gets no row of its own.
    if (r.outcome.kind == Outcome::Interrupted)
        return r;
    Reading reading;
    // The station asked, until a reply gives its own. At station 250 the two can differ, and the
    // CSV then names the sensor that answered.
    int station = line_.station();
    if (r.outcome.ok()) {
        reading = readingFrom(r.outcome.reply);
        station = std::uint8_t(r.outcome.reply[0]);
        calibration::Sample s;
        s.seconds = at;
        bool noReading = false;
        for (int q = 0; q < QuantityCount; ++q) {
            const QuantityInfo &info = Quantities[q];
            // The loop goes on after a 0xFFFF, so that both quantities are counted and their
            // offsets are still picked up from this reply.
            if (reading.words[std::size_t(info.value)] == ht7250::NoReading) {
                ++side(q).noReadingWords;
                // Marks the sample only for a quantity with a reference; the flag travels with the
                // sample into the window.
                noReading = noReading || calibrated(q);
                if (!side(q).noReadingIsZero)
                    r.cause = QStringLiteral("no reading");
            }
            s.value[std::size_t(q)] = reading.values[std::size_t(info.value)];
            // Offsets are taken in either phase, but oldOffset only while settling. During the
            // check the register already holds the new offset, which would overwrite the one found
            // before the write.
            s.offset[std::size_t(q)] = offsetOf(reading.words[std::size_t(info.offset)]);
            // The offset the sensor holds, known from the first answer on,
            // settled or not.
            if (phase == Settle)
                side(q).oldOffset = s.offset[std::size_t(q)];
        }
        s.noReading = noReading;
        // A reply that arrived whole can still fail here, when 0xFFFF stood for a quantity whose
        // reference is far from 0.
        if (r.cause.isEmpty())
            r.sample = s;
    } else {
        r.cause = r.outcome.cause();
    }
    // Failed reads get a row too, with their cause, so the file shows why a window began again.
    if (csv_) {
        const Source from{exchange_.port().name(), exchange_.port().rate(), station};
        QStringList row = readingCsvRow(time, from, reading, r.cause);
        // These are the columns that runSettling() adds to the header: both references, the phase
        // and the outcome. The outcome stays empty here, as only the summary row has one.
        row << side(Quantity::Temperature).typedReference << side(Quantity::Humidity).typedReference
            << (phase == Settle ? QStringLiteral("settle") : QStringLiteral("verify")) << QString();
        if (!csv_->write(row))
            recordFailure_ = csv_->errorString();
    }
    return r;
}

// Lists only the quantities with a reference. The short form is for the progress line; with
// `bounds` each spread is followed by the most it may be, for the message of a run that did not
// settle.
QString Calibration::spreadsText(const calibration::Window &w, bool bounds)
{
    QStringList parts;
    for (int q = 0; q < QuantityCount; ++q)
        if (calibrated(q))
            parts << hundredths(w.spread(Quantity(q))) + QLatin1Char(' ') + unitOf(q)
                         + (bounds ? QStringLiteral(" (at most %1)").arg(decimals(side(q).spreadBound)) : QString());
    // The window fills from the first reading, and again after a failed one.
    const double covered = std::min(w.span(), double(window_));
    return QStringLiteral("spread %1 over %2/%3 s")
        .arg(parts.join(bounds ? QStringLiteral(", ") : QStringLiteral(" ")), QString::number(covered, 'f', 0))
        .arg(window_);
}

// Reads until the window meets the targets. On Done, `w` holds the settled readings, from which
// run() takes the means, spreads and last offset.
int Calibration::settle(calibration::Window &w)
{
    bool first = true;
    for (;;) {
        const Read r = read(Settle);
        // Checked before the reading is used: a run whose record can no longer be kept is stopped
        // while nothing has been written to the sensor.
        if (!recordFailure_.isEmpty())
            return finish(QStringLiteral("record failed"), WriteFailed, recordFailure_);
        if (r.outcome.kind == Outcome::Interrupted)
            return finish(QStringLiteral("interrupted"), Failed, QStringLiteral("interrupted; nothing written"));
        // The first read tells whether anybody is there at all.
        if (first && !r.outcome.ok())
            return finish(r.outcome.cause(), Failed,
                          exchangeFailure(exchange_.port(), QStringLiteral("station %1").arg(line_.station()), r.outcome));
        // From here on a failed read only restarts the window, since a sensor that has answered
        // once may come back before the timeout.
        first = false;
        const double waited = double(clock_.elapsed()) / 1000;
        if (r.sample)
            w.add(*r.sample);
        else
            w.clear();
        // Judged ahead of the timeout, so a window that is completed by the last read in time, or
        // slightly after it, still counts as settled.
        const bool settled = calibration::settled(w, targets_);
        QString state;
        if (!r.sample) {
            state = r.cause + QStringLiteral(", the window starts again");
        } else {
            // Shows both quantities, with or without a reference, while the spreads before it
            // cover only those being calibrated.
            const calibration::Sample &s = w.last();
            // Short enough for an 80-column terminal, where the line must not wrap.
            state = spreadsText(w, false) + QStringLiteral(", last %1 %2 %3 %4")
                                         .arg(hundredths(s.value[Quantity::Temperature]), unitOf(Quantity::Temperature),
                                              hundredths(s.value[Quantity::Humidity]), unitOf(Quantity::Humidity));
        }
        progress_.show(QStringLiteral("%1 %2 %3").arg(settled ? QStringLiteral("settled") : QStringLiteral("settling"),
                                                       minutes(waited), state));
        if (settled) {
            progress_.keep();
            record_.settledAfter = waited;
            return Done;
        }
        // Looked at only after a read, so the run may go over the limit by the length of one read.
        // The spreads are kept for the summary, but no mean, as an unsettled mean is not a result.
        if (waited >= timeout_) {
            for (int q = 0; q < QuantityCount; ++q)
                if (!w.empty())
                    side(q).spreadBefore = w.spread(Quantity(q));
            return finish(QStringLiteral("did not settle"), Failed,
                          QStringLiteral("did not settle within %1: %2; nothing written")
                              .arg(minutes(timeout_), w.empty() ? QStringLiteral("no readings") : spreadsText(w, true)));
        }
    }
}

// Completes the record, adds the CSV's summary row, then prints the message and the summary or
// JSON. The code it returns can differ from the one passed in, so callers return its result.
int Calibration::finish(const QString &outcome, int code, const QString &error)
{
    progress_.keep();
    record_.outcome = outcome;
    record_.error = error;
    record_.exit = code;
    record_.finished = localTimeStamp();
    record_.duration = double(clock_.elapsed()) / 1000;
    // The CSV's last row is the outcome: the offsets the sensor holds now.
    if (csv_ && recordFailure_.isEmpty()) {
        // Built by hand and not by readingCsvRow(), so its fields must be kept in step with the
        // header: a change of columns there needs the same change here. The readings stay empty,
        // since this row is not a read.
        QStringList row{record_.finished, exchange_.port().name().name, QString::number(line_.station()), {}, {}};
        for (int q = 0; q < QuantityCount; ++q) {
            const Record::Side &s = side(q);
            const bool written = s.write == Write::Written;
            // A quantity written in this run shows its new offset, any other the one read while
            // settling. The field is empty if no reply ever came.
            row << (written ? hundredths(s.next->hundredths) : s.oldOffset ? hundredths(*s.oldOffset) : QString());
        }
        row << QString() << error << side(Quantity::Temperature).typedReference << side(Quantity::Humidity).typedReference
            << QStringLiteral("summary") << outcomeText();
        if (!csv_->write(row)) {
            recordFailure_ = csv_->errorString();
            // The lost summary row turns an exit of Done or Failed into WriteFailed and adds its
            // words to the error. Other codes are kept, such as Usage for an offset out of range.
            if (code == Done || code == Failed) {
                code = record_.exit = WriteFailed;
                record_.error = error.isEmpty() ? recordFailure_ : error + QStringLiteral("; ") + recordFailure_;
            }
        }
    }
    // Comes before the output and in JSON mode as well, so a failure's words are given both as a
    // message and inside the object.
    if (!record_.error.isEmpty())
        warn(record_.error);
    if (line_.json())
        printJson();
    else
        printSummary();
    return code;
}

// Has the recorder judge the window, adds the offsets, copies the result into the record and then
// appends it. The copy comes before the append, so the summary still shows the judgement when the
// append fails.
bool Calibration::keepPoint(const QString &phase, const calibration::Window &w)
{
    // Any phase other than exactly "as-left" is handled as the as-found one, so the spelling must
    // match the callers'.
    const bool left = phase == QLatin1String("as-left");
    std::array<QString, QuantityCount> refs;
    for (int q = 0; q < QuantityCount; ++q)
        refs[std::size_t(q)] = side(q).typedReference;
    Point p = recorder_.point(phase, line_.command(), source(), w, refs, targets_, phaseStarted_,
                              localTimeStamp());
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        std::optional<QuantityPoint> &qp = p.quantity[std::size_t(q)];
        // The recorder gives no point for this quantity, so its side keeps an empty judgement and
        // is passed over in the output.
        if (!qp)
            continue;
        qp->offsetOld = s.oldOffset;
        // The new offset belongs only to the as-left point, and only if it was written and read
        // back.
        if (left && s.write == Write::Written)
            qp->offsetNew = s.next->hundredths;
        (left ? s.asLeft : s.asFound) = qp;
    }
    // The as-found point must be kept first, since its id is what the as-left point refers to
    // here.
    if (left)
        p.asFound = asFoundId_;
    else
        asFoundId_ = p.id;
    // An empty string means success. Otherwise the words stay in recordFailure_, and the caller
    // ends the run with them.
    recordFailure_ = recorder_.append(p);
    return recordFailure_.isEmpty();
}

QString Calibration::outcomeText() const
{
    QStringList parts{record_.outcome};
    for (int q = 0; q < QuantityCount; ++q) {
        const Record::Side &s = record_.side[std::size_t(q)];
        // Takes the judgements that exist: none if the run stopped before the first point, one
        // after a check or dry run, two after a full calibration. With none, the quantity is not
        // named at all.
        QStringList judged;
        for (const auto &[name, point] : {std::pair{"as found", &s.asFound}, {"as left", &s.asLeft}})
            if (*point)
                judged << QStringLiteral("%1 %2 (error %3 %4%5)")
                              .arg(QLatin1String(name), QLatin1String(calibration::conformityName((*point)->conformity)),
                                   ((*point)->error >= 0 ? QStringLiteral("+") : QString())
                                       + QString::number((*point)->error, 'f', 3),
                                   unitOf(q),
                                   (*point)->budget ? QStringLiteral("; U %1 %2").arg(QString::number((*point)->budget->expanded, 'f', 3), unitOf(q))
                                                    : QString());
        // No comma, so that the field needs no quotes.
        if (!judged.isEmpty())
            parts << QLatin1String(Quantities[q].name()) + QStringLiteral(": ") + judged.join(QStringLiteral("; "));
    }
    return parts.join(QStringLiteral("; "));
}

// The order protects the sensor: settling, the as-found point and the range test for both
// quantities come before the first write, so each of them can still stop the run with the offsets
// untouched.
int Calibration::run()
{
    clock_.start();
    record_.started = phaseStarted_ = localTimeStamp();

    // A window of its own, apart from the one in verify(): readings taken with the old offset must
    // not be averaged with those taken under the new one.
    calibration::Window before(window_);
    if (const int code = settle(before); code != Done)
        return code;
    if (!keepPoint(QStringLiteral("as-found"), before))
        return finish(QStringLiteral("record failed"), WriteFailed, recordFailure_);
    // Ends before any new offset is worked out, so `next` stays empty and the summary shows the
    // present offset as not written.
    if (mode_ == Mode::Check) {
        for (int q = 0; q < QuantityCount; ++q) {
            side(q).meanBefore = before.mean(Quantity(q));
            side(q).spreadBefore = before.spread(Quantity(q));
        }
        return finish(QStringLiteral("checked"), Done);
    }

    // Both quantities are worked out before either is written. If only the humidity offset is out
    // of range, the temperature offset is held back as well.
    QStringList outOfRange;
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        s.meanBefore = before.mean(Quantity(q));
        s.spreadBefore = before.spread(Quantity(q));
        s.oldOffset = before.last().offset[std::size_t(q)];
        if (!calibrated(q))
            continue;
        // Mind the units: the old offset and the mean are in hundredths, the reference is not. For
        // example, a sensor that holds an offset of 0.10 and reads 24.60 beside a reference of
        // 25.00 needs 0.50, since the 0.10 is already in the reading.
        s.next = calibration::newOffset(Quantity(q), *s.oldOffset, *s.reference, *s.meanBefore);
        if (!s.next->inRange)
            outOfRange << QStringLiteral("the new %1 offset would be %2 %3, outside %4")
                              .arg(QLatin1String(Quantities[q].name()))
                              .arg(s.next->exact, 0, 'f', 3)
                              .arg(unitOf(q), spanText(ht7250::Registers[Quantities[q].offset]));
    }
    // Ends with Usage, exit status 2, which the help gives as the sign that nothing was written.
    if (!outOfRange.isEmpty())
        return finish(QStringLiteral("offset out of range"), Usage,
                      outOfRange.join(QStringLiteral("; "))
                          + QStringLiteral("; nothing written. A sensor so far off may be faulty, or the reference misplaced."));
    // Placed after the range test, so a dry run also reports an offset that could not be written.
    if (mode_ == Mode::DryRun)
        return finish(QStringLiteral("dry run"), Done);
    if (const int code = write(); code != Done)
        return code;
    return verify();
}

// Writes the quantities one after the other and stops at the first that fails. One already written
// stays in the sensor; those not reached keep Write::None, so the summary tells them apart.
int Calibration::write()
{
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        if (!calibrated(q))
            continue;
        const QString name = QLatin1String(Quantities[q].name());
        // Asked before each quantity, so Ctrl-C during the temperature write can still spare the
        // humidity offset.
        if (Interrupt::instance().requested())
            return finish(QStringLiteral("interrupted"), Failed,
                          QStringLiteral("interrupted; the %1 offset was not written").arg(name));
        // What goes to 250 every sensor on the line takes.
        const LoneSensor lone = loneSensor(exchange_, line_.retries());
        // Repeated for each quantity, not once per run, because a second sensor may have been
        // connected since. The lone sensor must also be the one at --station, the one whose
        // readings the offset was worked out from.
        if (!lone.address || *lone.address != line_.station())
            return finish(QStringLiteral("write refused"), Failed,
                          (lone.address ? QStringLiteral("station 250 is answered by the sensor at address %1, not %2")
                                              .arg(*lone.address)
                                              .arg(line_.station())
                                        : lone.failure)
                              + QStringLiteral("; the %1 offset was not written").arg(name));
        const SettingWrite w = writeSetting(exchange_, ht7250::Registers[Quantities[q].offset], hundredths(s.next->hundredths),
                                            s.next->word, line_.station(), line_.retries());
        // A warning does not stop the run; whether the write took is decided by w.ok alone.
        if (!w.warning.isEmpty())
            warn(w.warning);
        if (w.ok) {
            s.write = Write::Written;
            continue;
        }
        // A request to stop that arrives during a failed write also counts as an interruption,
        // because the failure may be due to it. The offset may then be in the sensor or not.
        const bool interrupted = w.readBack.kind == Outcome::Interrupted || Interrupt::instance().requested();
        s.write = interrupted ? Write::Interrupted : Write::Failed;
        return finish(interrupted ? QStringLiteral("interrupted") : QStringLiteral("write failed"), Failed, w.failure);
    }
    return Done;
}

// Reads one full window with the new offsets in place and compares its means with the references.
// It does not write: whatever the result, the offsets stay as write() left them.
int Calibration::verify()
{
    // A failed read, a pulled-out adapter among them, starts the check
    // again, as it starts the settling again; it gives up after as long
    // as the settling may take.
    calibration::Window after(window_);
    double start = -1; // of the check's readings, once one counts
    // The time limit counts from here, so a long settling does not shorten the time left for the
    // check.
    const double began = double(clock_.elapsed()) / 1000;
    phaseStarted_ = localTimeStamp();
    for (;;) {
        const Read r = read(Verify);
        if (!recordFailure_.isEmpty())
            return finish(QStringLiteral("record failed"), WriteFailed, recordFailure_);
        if (r.outcome.kind == Outcome::Interrupted)
            return finish(QStringLiteral("interrupted"), Failed,
                          QStringLiteral("interrupted while checking; the offsets written stay in the sensor"));
        const double now = double(clock_.elapsed()) / 1000;
        // Clearing the window and `start` together keeps the count honest: the shown time and the
        // mean both begin again at the next good reading.
        if (!r.sample) {
            after.clear();
            start = -1;
            progress_.show(QStringLiteral("checking %1: %2, the check starts again").arg(minutes(now - began), r.cause));
            // Tested only after a failed read. Good readings fill the window by themselves, and
            // the window is no longer than the timeout, so a check that is going well is not cut
            // off.
            if (now - began >= timeout_)
                return finish(QStringLiteral("not confirmed"), Failed,
                              QStringLiteral("the offsets were written, but could not be checked within %1: %2")
                                  .arg(minutes(timeout_), r.cause));
            continue;
        }
        after.add(*r.sample);
        // Taken from the sample and not from the clock, so the progress begins at 0:00 with the
        // first reading that counts.
        if (start < 0)
            start = r.sample->seconds;
        QStringList means;
        for (int q = 0; q < QuantityCount; ++q)
            if (calibrated(q))
                means << meanText(after.mean(Quantity(q))) + QLatin1Char(' ') + unitOf(q);
        progress_.show(QStringLiteral("%1 %2 of %3: mean %4")
                           .arg(after.complete() ? QStringLiteral("checked") : QStringLiteral("checking"),
                                minutes(r.sample->seconds - start), minutes(window_), means.join(QStringLiteral(", "))));
        // Here a full window is enough, however much it moved: unlike settle(), the check does not
        // wait for the spread to come within its bound.
        if (after.complete())
            break;
    }
    progress_.keep();
    // Kept before the means are judged, so a calibration that is not confirmed still leaves its
    // as-left point in the record.
    if (!keepPoint(QStringLiteral("as-left"), after))
        return finish(QStringLiteral("record failed"), WriteFailed, recordFailure_);
    bool confirmed = true;
    QStringList misses;
    for (int q = 0; q < QuantityCount; ++q) {
        Record::Side &s = side(q);
        // Also filled for a quantity without a reference, which appears in the JSON with its means
        // and spreads but is not judged.
        s.meanAfter = after.mean(Quantity(q));
        s.spreadAfter = after.spread(Quantity(q));
        if (!calibrated(q))
            continue;
        // The mean must lie within half the spread bound. With the default 0.05 for temperature
        // that is 0.025, so a mean of 25.020 confirms a reference of 25.00 and one of 25.030 does
        // not.
        s.confirmed = calibration::confirms(*s.meanAfter, *s.reference, s.spreadBound);
        if (!*s.confirmed) {
            confirmed = false;
            misses << QStringLiteral("%1 mean %2 %3 against the reference %4, more than %5 %3 off")
                          .arg(QLatin1String(Quantities[q].name()), meanText(*s.meanAfter),
                               unitOf(q), decimals(*s.reference), decimals(s.spreadBound / 2));
        }
    }
    // A miss on one quantity fails the whole run, and the message lists every quantity that
    // missed.
    if (!confirmed)
        return finish(QStringLiteral("not confirmed"), Failed,
                      QStringLiteral("the offsets were written, but the readings do not confirm them: ")
                          + misses.join(QStringLiteral("; ")));
    return finish(QStringLiteral("confirmed"), Done);
}

// How the reads that held 0xFFFF counted.
QString noReadingText(const Record::Side &s)
{
    return s.noReadingIsZero ? QStringLiteral("0.00") : QStringLiteral("failed read");
}

QString writeText(Write w)
{
    switch (w) {
    // Also what the JSON gives for a dry run, where nothing is sent; the summary has its own words
    // for that case.
    case Write::None: return QStringLiteral("not written");
    case Write::Written: return QStringLiteral("written and read back");
    case Write::Failed: return QStringLiteral("write failed (see the message above)");
    case Write::Interrupted: return QStringLiteral("interrupted; it may have been written (see ht7250 read)");
    }
    return {};
}

// Gathers the lines first and prints them in one call. What is shown follows from which optionals
// are set, so the same code serves a confirmed run, a check, a dry run and a failure at any step.
void Calibration::printSummary()
{
    QStringList out;
    // Pads the label to 13 characters. An empty label gives 13 blanks, which lines up a quantity's
    // further lines under its first.
    const auto put = [&out](const QString &label, const QString &text) { out << label.leftJustified(13) + text; };
    put(QStringLiteral("port:"),
        QStringLiteral("%1, %2 baud, station %3").arg(exchange_.port().name().label()).arg(exchange_.port().rate()).arg(line_.station()));
    if (recorder_.recording())
        put(QStringLiteral("record:"), recorder_.path());
    put(QStringLiteral("started:"), record_.started);
    put(QStringLiteral("settled:"), (record_.settledAfter ? QStringLiteral("after %1").arg(minutes(*record_.settledAfter))
                                                          : QStringLiteral("no"))
                                        + QStringLiteral(", over a window of %1 s").arg(window_));
    for (int q = 0; q < QuantityCount; ++q) {
        const Record::Side &s = side(q);
        const QString unit = QLatin1Char(' ') + unitOf(q);
        QStringList lines;
        // Nothing but the present offset is shown here, and not even that if no reply came.
        if (!s.reference) {
            lines << QStringLiteral("not calibrated")
                         + (s.oldOffset ? QStringLiteral(", offset %1%2").arg(hundredths(*s.oldOffset), unit) : QString());
        } else {
            lines << QStringLiteral("reference %1%2").arg(s.typedReference, unit);
            // The mean can be missing while the spread is there: that is a run that timed out,
            // where settle() kept only the spreads.
            if (s.spreadBefore)
                lines << QStringLiteral("before: %1spread %2%3 (at most %4)")
                             .arg(s.meanBefore ? QStringLiteral("mean %1%2, ").arg(meanText(*s.meanBefore), unit) : QString(),
                                  hundredths(*s.spreadBefore), unit, decimals(s.spreadBound));
            if (s.next) {
                // An offset out of range has no usable register value, so the exact result is
                // shown, to three decimals.
                const QString to = s.next->inRange ? hundredths(s.next->hundredths) : QString::number(s.next->exact, 'f', 3);
                // A dry run is recognised by its outcome text, which must stay the same as the one
                // run() passes to finish().
                const QString what = !s.next->inRange                        ? QStringLiteral("out of range, not written")
                                     : record_.outcome == QLatin1String("dry run") ? QStringLiteral("would be written")
                                                                                   : writeText(s.write);
                // oldOffset can be read without a test, since run() sets it just before `next`.
                lines << QStringLiteral("offset %1 -> %2%3, %4").arg(hundredths(*s.oldOffset), to, unit, what);
            } else if (s.oldOffset) {
                lines << QStringLiteral("offset %1%2, not written").arg(hundredths(*s.oldOffset), unit);
            }
            if (s.asFound)
                lines << QStringLiteral("as found: ") + PointRecorder::judgedText(*s.asFound, unitOf(q), recorder_.lab().rule);
            // verify() sets the mean and the spread together, so testing one covers both. The
            // limit shown is half the bound, the one the check used.
            if (s.meanAfter)
                lines << QStringLiteral("after: mean %1%2, spread %3%2, %4 %5%2 of the reference")
                             .arg(meanText(*s.meanAfter), unit, hundredths(*s.spreadAfter),
                                  s.confirmed.value_or(false) ? QStringLiteral("within") : QStringLiteral("more than"),
                                  decimals(s.spreadBound / 2));
            if (s.asLeft)
                lines << QStringLiteral("as left: ") + PointRecorder::judgedText(*s.asLeft, unitOf(q), recorder_.lab().rule);
        }
        // Shown also for a quantity without a reference, where 0xFFFF counted as 0.00 and did no
        // harm to the window.
        if (s.noReadingWords > 0)
            lines << QStringLiteral("%1 of the run's reads held 0xFFFF, taken as %2")
                         .arg(s.noReadingWords)
                         .arg(s.noReadingIsZero ? QStringLiteral("0.00") : QStringLiteral("failed reads (no reading)"));
        for (int i = 0; i < lines.size(); ++i)
            put(i == 0 ? QLatin1String(Quantities[q].name()) + QLatin1Char(':') : QString(), lines[i]);
    }
    put(QStringLiteral("finished:"), QStringLiteral("%1, after %2").arg(record_.finished, minutes(record_.duration)));
    put(QStringLiteral("outcome:"), record_.outcome);
    printOut(out.join(QLatin1Char('\n')));
}

// Writes the same record as the summary, as one object. Keys are kept with null where a value is
// missing, except that the judgements need a reference and the record path needs a recording.
void Calibration::printJson()
{
    JsonLine json;
    json.string(QStringLiteral("port"), exchange_.port().name().name)
        .string(QStringLiteral("device"), exchange_.port().name().device)
        .number(QStringLiteral("rate"), exchange_.port().rate())
        .number(QStringLiteral("station"), line_.station())
        .string(QStringLiteral("started"), record_.started)
        .number(QStringLiteral("window_s"), window_);
    // Takes numbers already formatted as text, so that digits such as those of 25.00 reach the
    // output unchanged.
    const auto optional = [&json](const QString &key, const std::optional<QString> &value) {
        if (value)
            json.number(key, *value);
        else
            json.null(key);
    };
    for (int q = 0; q < QuantityCount; ++q) {
        const Record::Side &s = side(q);
        const QString k = QLatin1String(Quantities[q].key) + QLatin1Char('_');
        // Applies a formatter to an optional if it holds a value; an empty one stays empty and
        // becomes null through the helper above.
        const auto text = [](auto v, auto format) { return v ? std::optional<QString>(format(*v)) : std::nullopt; };
        optional(k + QStringLiteral("ref"), s.reference ? std::optional<QString>(jsonNumber(s.typedReference, *s.reference))
                                                        : std::nullopt);
        json.number(k + QStringLiteral("spread_bound"), number(s.spreadBound));
        optional(k + QStringLiteral("mean_before"), text(s.meanBefore, meanText));
        optional(k + QStringLiteral("spread_before"), text(s.spreadBefore, hundredths));
        optional(k + QStringLiteral("offset_old"), text(s.oldOffset, hundredths));
        // Given also for a dry run and for an offset out of range, so its presence does not mean
        // that the sensor holds it. The write key tells that.
        optional(k + QStringLiteral("offset_new"),
                 s.next ? std::optional<QString>(s.next->inRange ? hundredths(s.next->hundredths)
                                                                 : QString::number(s.next->exact, 'f', 3))
                        : std::nullopt);
        json.string(k + QStringLiteral("write"), writeText(s.write));
        optional(k + QStringLiteral("mean_after"), text(s.meanAfter, meanText));
        optional(k + QStringLiteral("spread_after"), text(s.spreadAfter, hundredths));
        json.number(k + QStringLiteral("ffff_reads"), s.noReadingWords)
            .string(k + QStringLiteral("ffff_as"), noReadingText(s));
        if (s.reference) {
            PointRecorder::judgedJson(json, k + QStringLiteral("as_found"), s.asFound);
            PointRecorder::judgedJson(json, k + QStringLiteral("as_left"), s.asLeft);
        }
    }
    optional(QStringLiteral("settled_after_s"), record_.settledAfter
                                                    ? std::optional<QString>(QString::number(*record_.settledAfter, 'f', 1))
                                                    : std::nullopt);
    json.string(QStringLiteral("rule"), QLatin1String(calibration::ruleName(recorder_.lab().rule)));
    if (recorder_.recording())
        json.string(QStringLiteral("record"), recorder_.path());
    json.string(QStringLiteral("finished"), record_.finished)
        .number(QStringLiteral("duration_s"), QString::number(record_.duration, 'f', 1))
        .string(QStringLiteral("outcome"), record_.outcome);
    if (record_.error.isEmpty())
        json.null(QStringLiteral("error"));
    else
        json.string(QStringLiteral("error"), record_.error);
    printOut(json.number(QStringLiteral("exit"), record_.exit).text());
}

// A number for an option within (lo, hi] (or [lo, hi] with `fromLo`), or a usage error.
std::optional<double> numberIn(CommandLine &line, const QString &name, double lo, double hi, bool fromLo, const QString &unit)
{
    // The text is kept as typed, because the refusal quotes it back.
    const QString text = line.value(name);
    const auto v = input::parseNumber(text.toStdString());
    // The lower end is refused unless `fromLo` is set: a spread of 0 is turned away while a
    // humidity reference of 0 passes. The finite test also catches NaN, which would slip through
    // the comparisons.
    if (!v || !std::isfinite(*v) || *v > hi || *v < lo || (!fromLo && *v == lo)) {
        line.refuse(QStringLiteral("--%1 wants a number %2 %3 %4, not '%5'")
                        .arg(name, fromLo ? QStringLiteral("from %1 to").arg(number(lo)) : QStringLiteral("above %1, up to").arg(number(lo)),
                             number(hi), unit, text));
        return std::nullopt;
    }
    return v;
}

// calibrate, or with `check` its first half.
int runSettling(const QStringList &args, bool check)
{
    // The %1 is the place of [--dry-run], filled in for calibrate and left empty for check.
    const QString synopsis = QStringLiteral(
        "--port P [--rate R] [--station S] [--temp-ref T] [--hum-ref H]\n"
        "                        [--window SECONDS] [--temp-spread D] [--hum-spread D]\n"
        "                        [--settle-timeout SECONDS] [--csv FILE] [--json]%1\n"
        "                        [--lab FILE] [--record FILE --sensor-id TEXT] [--operator NAME]");
    CommandLine line(check ? QStringLiteral("check") : QStringLiteral("calibrate"),
                     synopsis.arg(check ? QString() : QStringLiteral(" [--dry-run]")),
                     check ? QStringLiteral("Reads the sensor once a second until it has settled beside the reference, as\n"
                                            "calibrate does, then judges it as found: the error of the mean against the\n"
                                            "reference, its expanded uncertainty U (k = 2) and the conformity by the\n"
                                            "lab's tolerance and decision rule. Writes nothing to the sensor. With\n"
                                            "--record the point is appended to a calibration record, which ht7250\n"
                                            "certificate renders.")
                           : QStringLiteral("Reads the sensor once a second until it has settled beside the reference: over\n"
                                            "the last --window seconds each calibrated quantity moved by at most its\n"
                                            "spread. Then writes the offset that makes the mean read the reference,\n"
                                            "counting the offset already in the readings, as 设置 writes it (echo and\n"
                                            "read-back), and reads for one more window to check that the mean is within\n"
                                            "half the spread of the reference. Ctrl-C before the write writes nothing.\n"
                                            "Each window is judged, as found and as left, by the lab's tolerance and\n"
                                            "decision rule; --record appends both points to a calibration record."));
    line.addPort();
    line.addRate();
    line.addStation();
    line.add({QStringLiteral("temp-ref"), QStringLiteral("T"), QStringLiteral("the reference temperature, -273.15 to 200 ℃")});
    line.add({QStringLiteral("hum-ref"), QStringLiteral("H"), QStringLiteral("the reference humidity, 0 to 100 %Rh")});
    line.add({QStringLiteral("window"), QStringLiteral("SECONDS"),
              QStringLiteral("how long the readings must hold still, and how long the check reads, 1 to %1 (default "
                             "60)").arg(MaxSeconds)});
    line.add({QStringLiteral("temp-spread"), QStringLiteral("D"),
              QStringLiteral("the most the temperature may move over the window, above 0 and at most 10 ℃ (default 0.05)")});
    line.add({QStringLiteral("hum-spread"), QStringLiteral("D"),
              QStringLiteral("the most the humidity may move over the window, above 0 and at most 10 %Rh (default 0.2)")});
    line.add({QStringLiteral("settle-timeout"), QStringLiteral("SECONDS"),
              QStringLiteral("give up when it has not settled by then, writing nothing; the check may take as "
                             "long (1 to %1, default %2)").arg(MaxSeconds).arg(DefaultSettleTimeout)});
    line.add({QStringLiteral("csv"), QStringLiteral("FILE"),
              QStringLiteral("record every read there, as watch does, with the references as typed, the phase "
                             "(settle, verify) and a last row with the outcome")});
    line.addJson(QStringLiteral("the summary as one JSON object, with the error and the exit status"));
    if (!check)
        line.add({QStringLiteral("dry-run"), {}, QStringLiteral("say what would be written, and stop")});
    PointRecorder::addOptions(line);
    // The plain --timeout is refused here, and the words for that come with the next call: they
    // point to --settle-timeout.
    line.addExchange(1, CommandLine::Timeout::Refused);
    line.addRefused(QStringLiteral("timeout"),
                    QStringLiteral("--timeout is not calibrate's any more: give the settle limit as --settle-timeout "
                                   "SECONDS"));
    line.addNotes(QStringLiteral("U is the root sum of squares of the reference's stated uncertainty, the\n"
                                 "resolution (0.01/sqrt 12), the mean's scatter (s/sqrt n) and the spread over\n"
                                 "the window (spread/sqrt 12), times 2. A reference past its due date is refused\n"
                                 "(exit 2, nothing sent) unless --allow-expired-reference. A reading of 0xFFFF\n"
                                 "counts as 0.00 where the reference is within 1 of 0 (-0.01 is to be expected\n"
                                 "there), else as no reading.\n"));
    if (check)
        line.addNotes(QStringLiteral("Exit status 0 when the sensor was judged, whatever the conformity (the\n"
                                     "summary and the JSON say it), 1 when it did not settle or did not answer, 4\n"
                                     "when the record could not be written.\n"));
    else
        line.addNotes(QStringLiteral("The write goes through station 250, and only when one sensor alone answers it,\n"
                                     "the one at --station.\n"
                                     "Exit status 0 when the offsets were written and the readings confirm them (or\n"
                                     "after --dry-run), 1 when it did not settle, a write failed or was refused or\n"
                                     "the readings do not confirm, 2 when a new offset would be outside %1\n"
                                     "(nothing written), 4 when the record could not be written.\n")
                          .arg(spanText(ht7250::Registers[ht7250::TempOffset])));
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    // Every value is checked before the port is opened.
    calibration::Targets targets;
    // Fills the targets in the order of the Quantities table. The spread gets a value even without
    // a reference, and the JSON reports it.
    for (int q = 0; q < QuantityCount; ++q) {
        const QuantityInfo &info = Quantities[q];
        calibration::Target &t = targets[std::size_t(q)];
        const QString unit = unitOf(q);
        const QString ref = QLatin1String(info.refOption);
        if (line.isSet(ref)) {
            // numberIn() has already told the user what is wrong, so an empty result only has to
            // end the command.
            t.reference = numberIn(line, ref, info.lowest, info.highest, true, unit);
            if (!t.reference)
                return Usage;
        }
        t.spread = info.defaultSpread;
        if (line.isSet(QLatin1String(info.spreadOption))) {
            const auto v = numberIn(line, QLatin1String(info.spreadOption), 0, MaxSpread, false, unit);
            if (!v)
                return Usage;
            t.spread = *v;
        }
    }
    if (!targets[Quantity::Temperature].reference && !targets[Quantity::Humidity].reference)
        return line.refuse(QStringLiteral("give --temp-ref, --hum-ref or both"));
    // The loop below writes through pointers to these two, so the defaults stay in place for an
    // option that is not given.
    int window = int(calibration::DefaultWindow), timeout = DefaultSettleTimeout;
    for (const auto &[name, value] :
         {std::pair{QStringLiteral("window"), &window}, {QStringLiteral("settle-timeout"), &timeout}}) {
        if (!line.isSet(name))
            continue;
        const auto v = line.wholeNumber(name, 1, MaxSeconds);
        if (!v)
            return Usage;
        *value = int(*v);
    }
    // Equal values are let through: a window of 60 with a timeout of 60 can just be filled.
    if (window > timeout)
        return line.refuse(QStringLiteral("--window %1 is longer than --settle-timeout %2: it could never settle")
                               .arg(window)
                               .arg(timeout));
    // Refused before the port is opened, so an earlier calibration's file is neither overwritten
    // nor added to.
    const QString csvPath = line.value(QStringLiteral("csv"));
    if (!csvPath.isEmpty() && QFileInfo::exists(csvPath))
        return line.refuse(QStringLiteral("%1 exists; a calibration record goes into a new file").arg(csvPath));
    PointRecorder recorder;
    // Today's date is handed over for the test of the reference's due date, so an expired
    // reference stops the command before anything is sent.
    if (const auto refused = recorder.prepare(line, QDate::currentDate()))
        return *refused;
    // Comes after the options are parsed into targets, because it needs to know which quantities
    // have a reference.
    if (const auto refused = recorder.needs(line, targets))
        return *refused;

    Port port(resolvePort(line.ports().front()), line.wire().rs485);
    Exchange exchange(port, line.wire());
    // Stays null without --csv. The column names added below must keep the order in which read()
    // and finish() add their fields.
    std::unique_ptr<CsvWriter> csv;
    if (const int opened = openPortAndRecord(port, line, csvPath,
                                             readingCsvHeader() << QStringLiteral("temp_ref") << QStringLiteral("hum_ref")
                                                                << QStringLiteral("phase") << QStringLiteral("outcome"),
                                             false, &csv))
        return opened;
    // Must come before run(), whose loops and pauses ask for the interruption and end with a
    // complete record.
    Interrupt::instance().install();
    // --dry-run is declared only for calibrate, so for check the option is not even asked for.
    const Mode mode = check ? Mode::Check : line.isSet(QStringLiteral("dry-run")) ? Mode::DryRun : Mode::Calibrate;
    // The CSV writer is handed over, while the command line, exchange and recorder are only
    // referred to. They live in this function until run() has returned.
    return Calibration(line, exchange, std::move(csv), targets, window, timeout, mode, recorder).run();
}

} // namespace

int runCalibrate(const QStringList &args) { return runSettling(args, false); }
int runCheck(const QStringList &args) { return runSettling(args, true); }

} // namespace cli
