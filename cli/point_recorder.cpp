/*
 * Checks a lab's options before a run, then turns settled windows into judged points for the
 * record. prepare() comes first, since it fills the members that the other steps read; an empty
 * path_ means that no record is kept. needs() holds the lab's uncertainties against the run's
 * targets, point() builds a point without writing it, and append() writes it. An empty optional
 * from either check lets the run go on.
 */
#include "point_recorder.h"

#include "command_line.h"
#include "ht7250.h"
#include "input_number.h"

namespace cli {

void PointRecorder::addOptions(CommandLine &line)
{
    addLabOptions(line);
    addRecordOptions(line);
}

std::optional<int> PointRecorder::prepare(const CommandLine &line, const QDate &today)
{
    QString error;
    const auto lab = labSettings(line, today, &error);
    if (!lab)
        return line.refuse(error);
    lab_ = *lab;
    // The parse is only a check: its result is dropped, and the text as typed goes into the
    // points. An option not given is not checked.
    for (const char *name : {"ambient-temp", "ambient-hum"}) {
        const QString value = line.value(QLatin1String(name));
        if (line.isSet(QLatin1String(name)) && !input::parseNumber(value.toStdString()))
            return line.refuse(QStringLiteral("--%1 '%2' is not a number").arg(QLatin1String(name), value));
    }
    sensorId_ = line.value(QStringLiteral("sensor-id")).trimmed();
    // Only an absent option gets the default; one that is given keeps its own text.
    model_ = line.isSet(QStringLiteral("model")) ? line.value(QStringLiteral("model")) : QStringLiteral("HT7250");
    operator_ = line.value(QStringLiteral("operator"));
    ambientTemp_ = line.value(QStringLiteral("ambient-temp"));
    ambientHum_ = line.value(QStringLiteral("ambient-hum"));
    path_ = line.value(QStringLiteral("record"));
    if (path_.isEmpty())
        return std::nullopt;
    // The id is trimmed above, so one made of spaces counts as missing. Without a record it may
    // stay empty.
    if (sensorId_.isEmpty())
        return line.refuse(QStringLiteral("--record needs --sensor-id, the label or serial number on the sensor"));
    const RecordRead record = readRecord(path_);
    if (!record.error.isEmpty())
        return line.refuse(record.error + QStringLiteral("; nothing sent, the record left as it is"));
    // Only the first point is compared, which relies on a record holding one sensor throughout.
    // The match is exact, case included, and a record without points takes any sensor.
    if (!record.points.isEmpty()) {
        const QString holds = record.points.front().value(QStringLiteral("sensor_id")).toString();
        // One arg() call fills all the places in a single pass, so a path that contains "%2" is
        // shown unchanged.
        if (holds != sensorId_)
            return line.refuse(QStringLiteral("%1 is the record of sensor %2, not of %3; nothing sent").arg(path_, holds, sensorId_));
    }
    return std::nullopt;
}

std::optional<int> PointRecorder::needs(const CommandLine &line, const calibration::Targets &targets) const
{
    const bool guardBand = lab_.rule == calibration::Rule::GuardBand;
    // The simple rule without a record can do without U; judgedText() then says "U not stated".
    if (!recording() && !guardBand)
        return std::nullopt;
    const char *const name[] = {ht7250::Registers[ht7250::Temperature].words, ht7250::Registers[ht7250::Humidity].words};
    const char *const key[] = {"temp", "hum"};
    // Only quantities with a reference count: with one for humidity alone, a missing temperature
    // uncertainty passes, while a missing humidity one is refused with hum_uncertainty and
    // --ref-hum-uncertainty in the message.
    for (int q = 0; q < calibration::QuantityCount; ++q)
        if (targets[std::size_t(q)].reference && lab_.refUncertainty(q).isEmpty())
            return line.refuse(QStringLiteral("%1 needs the reference's uncertainty in %2: [reference] %3_uncertainty in "
                                              "the --lab profile, or --ref-%3-uncertainty")
                                   .arg(recording() ? QStringLiteral("--record") : QStringLiteral("the guard-band rule"),
                                        QLatin1String(name[q]), QLatin1String(key[q])));
    return std::nullopt;
}

Point PointRecorder::point(const QString &phase, const QString &command, const Source &source,
                           const calibration::Window &window, const std::array<QString, calibration::QuantityCount> &refs,
                           const calibration::Targets &targets, const QString &started,
                           const QString &finished) const
{
    Point p;
    p.id = newPointId();
    p.phase = phase;
    p.command = command;
    p.started = started;
    p.finished = finished;
    p.sensorId = sensorId_;
    p.model = model_;
    p.source = source;
    p.lab = lab_;
    p.operatorName = operator_;
    p.ambientTemp = ambientTemp_;
    p.ambientHum = ambientHum_;
    p.windowSeconds = window.seconds();
    p.reads = window.count();
    p.noReading = window.noReadings();
    // A quantity without a reference is not judged, nor is any from an empty window; its slot
    // stays as Point made it.
    for (int q = 0; q < calibration::QuantityCount; ++q)
        if (targets[std::size_t(q)].reference && !window.empty())
            p.quantity[std::size_t(q)] = judge(refs[std::size_t(q)], window.values(calibration::Quantity(q)), lab_, q,
                                               targets[std::size_t(q)].spread);
    return p;
}

QString PointRecorder::append(const Point &p) const
{
    QString error;
    // Without a record the point is dropped and the empty result reads as success, so a caller
    // need not ask recording() first.
    if (recording())
        appendPoint(path_, pointLine(p), &error);
    return error;
}

QString PointRecorder::judgedText(const QuantityPoint &q, const QString &unit, calibration::Rule rule)
{
    // The number carries a minus but no plus, so the plus is added below: 4.2124 shows as +4.212
    // and -0.25 as -0.250.
    const QString error = QString::number(q.error, 'f', 3);
    return QStringLiteral("error %1%2 %3, %4tolerance ±%5 %3: %6 (%7 rule)")
        .arg(q.error >= 0 ? QStringLiteral("+") : QString(), error, unit,
             q.budget ? QStringLiteral("U %1 %2 (k = 2), ").arg(QString::number(q.budget->expanded, 'f', 3), unit)
                      : QStringLiteral("U not stated, "),
             q.tolerance, QLatin1String(calibration::conformityName(q.conformity)),
             QLatin1String(calibration::ruleName(rule)));
}

void PointRecorder::judgedJson(JsonLine &json, const QString &key, const std::optional<QuantityPoint> &q)
{
    if (!q) {
        // The same four keys as for a judged quantity, so the object keeps its shape: "temp" gives
        // temp_error, temp_uncertainty, temp_tolerance and temp_conformity.
        for (const char *k : {"_error", "_uncertainty", "_tolerance", "_conformity"})
            json.null(key + QLatin1String(k));
        return;
    }
    // Error and uncertainty are rounded to three decimals, while the tolerance goes out as a
    // string to keep its typed digits: "3" stays "3".
    json.number(key + QStringLiteral("_error"), QString::number(q->error, 'f', 3))
        .number(key + QStringLiteral("_uncertainty"), q->budget ? QString::number(q->budget->expanded, 'f', 3) : QString())
        .string(key + QStringLiteral("_tolerance"), q->tolerance)
        .string(key + QStringLiteral("_conformity"), QLatin1String(calibration::conformityName(q->conformity)));
}

} // namespace cli
