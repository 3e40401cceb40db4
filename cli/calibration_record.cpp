/*
 * Turns one calibration into a line of JSON and keeps those lines in an append-only file, one
 * object per line. judge works out the figures of one quantity from its readings, pointLine writes
 * them with the rest of the point as text, and appendPoint adds that text and its newline to the
 * file. readRecord goes the other way, but hands back plain JSON objects instead of Points and
 * checks only the format, the schema and the sensor. Reader and writer share the format name, the
 * schema number and the rule that a finished line ends in a newline.
 */
#include "calibration_record.h"

#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include "command_line.h"
#include "input_number.h"

namespace cli {

namespace {

// Keeps trailing zeros, so 0.5 with three decimals becomes 0.500 and the written figure shows its
// resolution.
QString fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
// Indexed by the same q as Point::quantity, so the order has to stay temperature, then humidity.
const char *const Prefix[] = {"temp_", "hum_"};

} // namespace

// The reference arrives as text and is stored unchanged, so the record keeps the digits as they
// were given; only the arithmetic uses the parsed number. The old and new offsets are not set here
// and stay for the caller to fill in.
QuantityPoint judge(const QString &reference, const std::vector<long> &hundredths, const LabSettings &lab, int q,
                    double spreadBound)
{
    QuantityPoint p;
    p.reference = reference;
    p.refUncertainty = lab.refUncertainty(q);
    p.tolerance = lab.tolerance(q);
    p.spreadBound = spreadBound;
    p.stats = calibration::statisticsOf(hundredths);
    // Text that does not parse counts as 0 here, so the caller has to check the reference first.
    const double ref = input::parseNumber(reference.toStdString()).value_or(0);
    // The error of the mean as the record gives it, to the thousandth.
    p.error = calibration::toThousandth(calibration::toThousandth(p.stats.mean) - ref);
    // Without a reference uncertainty there is no budget, and the decision below is made with an
    // expanded uncertainty of 0.
    double expanded = 0;
    if (!p.refUncertainty.isEmpty()) {
        p.budget = calibration::budgetOf(input::parseNumber(p.refUncertainty.toStdString()).value_or(0), p.stats);
        expanded = p.budget->expanded;
    }
    const double tolerance = input::parseNumber(p.tolerance.toStdString()).value_or(0);
    // Decides on the rounded error, the same figure the record shows. A mean of 25.0333 against
    // 25.00 is first rounded to 25.033 and then gives 0.033; the second rounding removes the
    // binary residue of the subtraction.
    p.conformity = calibration::decide(lab.rule, p.error, expanded, tolerance);
    return p;
}

// A random UUID, not derived from the point's content: recording the same readings twice gives two
// different ids.
QString newPointId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString pointLine(const Point &p)
{
    JsonLine j;
    // For fields that may be left out: an empty value becomes null, so a reader can tell "not
    // given" from a text. Fields passed straight to string() do not get this treatment.
    const auto text = [&j](const QString &key, const QString &value) {
        if (value.isEmpty())
            j.null(key);
        else
            j.string(key, value);
    };
    j.string(QStringLiteral("format"), QLatin1String(RecordFormat))
        .number(QStringLiteral("schema"), RecordSchema)
        .string(QStringLiteral("id"), p.id)
        .string(QStringLiteral("phase"), p.phase);
    text(QStringLiteral("as_found"), p.asFound);
    j.string(QStringLiteral("command"), p.command)
        .string(QStringLiteral("started"), p.started)
        .string(QStringLiteral("finished"), p.finished)
        .string(QStringLiteral("sensor_id"), p.sensorId)
        .string(QStringLiteral("model"), p.model)
        .string(QStringLiteral("port"), p.source.port.name)
        .string(QStringLiteral("device"), p.source.port.device)
        .number(QStringLiteral("rate"), p.source.rate)
        .number(QStringLiteral("station"), p.source.station);
    text(QStringLiteral("lab_name"), p.lab.labName);
    text(QStringLiteral("lab_address"), p.lab.labAddress);
    text(QStringLiteral("ref_id"), p.lab.refId);
    text(QStringLiteral("ref_serial"), p.lab.refSerial);
    text(QStringLiteral("ref_certificate"), p.lab.refCertificate);
    text(QStringLiteral("ref_due"), p.lab.refDue);
    // Goes through number() as ready text, like the formatted figures below, because string()
    // would make it a JSON string instead of a boolean.
    j.number(QStringLiteral("ref_expired"), p.lab.refExpired ? QStringLiteral("true") : QStringLiteral("false"));
    text(QStringLiteral("ambient_temp"), p.ambientTemp);
    text(QStringLiteral("ambient_hum"), p.ambientHum);
    text(QStringLiteral("operator"), p.operatorName);
    // Up to ten significant digits without padding: a window of 60 is written as 60, not 60.000.
    j.number(QStringLiteral("window_s"), QString::number(p.windowSeconds, 'g', 10))
        .number(QStringLiteral("reads"), p.reads)
        .number(QStringLiteral("no_reading_reads"), p.noReading)
        .string(QStringLiteral("tool"), QStringLiteral("ht7250"))
        .string(QStringLiteral("version"), QStringLiteral(HT_VERSION))
        .string(QStringLiteral("rule"), QLatin1String(calibration::ruleName(p.lab.rule)));
    for (int q = 0; q < 2; ++q) {
        const auto &qp = p.quantity[std::size_t(q)];
        // A quantity that was not calibrated leaves no keys at all, unlike a missing detail of a
        // calibrated one, which is written as null.
        if (!qp)
            continue;
        const QString k = QLatin1String(Prefix[q]);
        // Offsets are held in whole hundredths: -35 is written as -0.35, and an absent offset as
        // null.
        const auto optionalHundredths = [&](const QString &key, const std::optional<long> &h) {
            if (h)
                j.number(key, fixed(double(*h) / 100, 2));
            else
                j.null(key);
        };
        j.string(k + QStringLiteral("ref"), qp->reference);
        text(k + QStringLiteral("ref_uncertainty"), qp->refUncertainty);
        j.number(k + QStringLiteral("spread_bound"), QString::number(qp->spreadBound, 'g', 10))
            .number(k + QStringLiteral("mean"), fixed(qp->stats.mean, 3))
            .number(k + QStringLiteral("stddev"), fixed(qp->stats.stddev, 4))
            .number(k + QStringLiteral("spread"), fixed(qp->stats.spread, 2))
            .number(k + QStringLiteral("error"), fixed(qp->error, 3));
        if (qp->budget) {
            const calibration::Budget &b = *qp->budget;
            j.number(k + QStringLiteral("u_reference"), fixed(b.reference, 4))
                .number(k + QStringLiteral("u_resolution"), fixed(b.resolution, 4))
                .number(k + QStringLiteral("u_mean"), fixed(b.mean, 4))
                .number(k + QStringLiteral("u_spread"), fixed(b.spread, 4))
                .number(k + QStringLiteral("u_combined"), fixed(b.combined, 4))
                .number(k + QStringLiteral("k"), QString::number(calibration::CoverageFactor))
                .number(k + QStringLiteral("uncertainty"), fixed(b.expanded, 3));
        } else {
            // The same seven keys as in the branch above, so a calibrated quantity has the same
            // set of keys with or without a budget. A key added to one list belongs in the other
            // too.
            for (const char *key : {"u_reference", "u_resolution", "u_mean", "u_spread", "u_combined", "k", "uncertainty"})
                j.null(k + QLatin1String(key));
        }
        j.string(k + QStringLiteral("tolerance"), qp->tolerance)
            .string(k + QStringLiteral("conformity"), QLatin1String(calibration::conformityName(qp->conformity)));
        optionalHundredths(k + QStringLiteral("offset_old"), qp->offsetOld);
        optionalHundredths(k + QStringLiteral("offset_new"), qp->offsetNew);
    }
    return j.text();
}

// All or nothing: the result holds either every point or an error and no points. A file that does
// not exist or is empty is a record without points, not an error.
RecordRead readRecord(const QString &path)
{
    RecordRead r;
    QFile f(path);
    if (!f.exists())
        return r;
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        return r;
    // appendPoint writes the newline last, so a file that lacks it ends in an unfinished line.
    // This is checked before parsing, to report the cut instead of a JSON error.
    if (!bytes.endsWith('\n')) {
        r.error = QStringLiteral("%1 is torn: its last line is cut short (a run that ended while writing it?)").arg(path);
        return r;
    }
    // The final newline is removed first, or split would yield an empty last element that fails as
    // JSON. A blank line in the middle is still refused for that reason.
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
        // For a document that is not an object this gives an empty one, so it can be taken before
        // the check below.
        const QJsonObject o = doc.object();
        const QString where = QStringLiteral("%1, line %2").arg(path).arg(i + 1);
        if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
            r.error = QStringLiteral("%1 is not a calibration record of ht7250: %2 is not a JSON object").arg(path, where);
        } else if (o.value(QStringLiteral("format")).toString() != QLatin1String(RecordFormat)) {
            r.error = QStringLiteral("%1 is not a calibration record of ht7250: %2 is not of the format \"%3\"")
                          .arg(path, where, QLatin1String(RecordFormat));
        } else if (o.value(QStringLiteral("schema")).toInt(-1) != RecordSchema) {
            // A schema that is absent or not a whole number reads as -1 and is refused like a
            // different one.
            r.error = QStringLiteral("%1 is of schema %2, and this ht7250 knows schema %3")
                          .arg(where, o.value(QStringLiteral("schema")).toVariant().toString())
                          .arg(RecordSchema);
        } else if (!r.points.isEmpty() && o.value(QStringLiteral("sensor_id")) != r.points.front().value(QStringLiteral("sensor_id"))) {
            // The first line decides whose record this is, and each later line is compared with
            // it.
            r.error = QStringLiteral("%1 is the record of sensor %2, but %3 is of sensor %4")
                          .arg(path, r.points.front().value(QStringLiteral("sensor_id")).toString(), where,
                               o.value(QStringLiteral("sensor_id")).toString());
        }
        if (!r.error.isEmpty()) {
            r.points.clear();
            return r;
        }
        r.points << o;
    }
    return r;
}

// Does not look at what the file already holds, so a caller who wants the sensor or schema checked
// has to call readRecord first. The error is set only on failure.
bool appendPoint(const QString &path, const QString &line, QString *error)
{
    QFile f(path);
    const QByteArray bytes = line.toUtf8() + '\n';
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    // Taken before the write, since afterwards the size could already include part of the new
    // line.
    const qint64 before = f.size();
    // The count is in UTF-8 bytes, not characters. QFile buffers writes, so a full disk may show
    // only at the flush; without it the function could report success for a line that never
    // reached the file.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        // A line cut short by a full disk would tear the record.
        f.resize(before);
        return false;
    }
    return true;
}

// Only declares the options: that a record needs a sensor id, and which model is the default, is
// help text here and not enforced.
void addRecordOptions(CommandLine &line)
{
    line.add({QStringLiteral("record"), QStringLiteral("FILE"),
              QStringLiteral("append the point to this calibration record (JSON Lines), which ht7250 certificate "
                             "renders; needs --sensor-id")});
    line.add({QStringLiteral("sensor-id"), QStringLiteral("TEXT"), QStringLiteral("the label or serial number on the sensor")});
    line.add({QStringLiteral("model"), QStringLiteral("TEXT"), QStringLiteral("the sensor's model (default HT7250)")});
    line.add({QStringLiteral("operator"), QStringLiteral("NAME"), QStringLiteral("who calibrates")});
    line.add({QStringLiteral("ambient-temp"), QStringLiteral("T"), QStringLiteral("the room's temperature, ℃, as read by the operator")});
    line.add({QStringLiteral("ambient-hum"), QStringLiteral("H"), QStringLiteral("the room's humidity, %Rh, as read by the operator")});
}

} // namespace cli
