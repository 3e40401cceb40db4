#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include "calibration.h"
#include "calibration_record.h"
#include "lab_profile.h"

// What check and calibrate add to a run for a lab: the lab profile and its
// options, the sensor's identity, the record; all checked before anything
// is sent. Then the points: the figures of a settled window judged by the
// lab's tolerances and rule, and appended to the record.
namespace cli {

class CommandLine;

class PointRecorder
{
public:
    // The lab's options, then --record and the sensor's identity.
    static void addOptions(CommandLine &line);

    // Reads the options; nothing when the run goes on, else the exit code
    // after saying why (2: a usage error, an expired reference, a record
    // that is refused; the record is left as it was).
    std::optional<int> prepare(const CommandLine &line, const QDate &today);

    // For the quantities with a reference: the record and the guard band
    // need the reference's uncertainty, without which there is no U.
    std::optional<int> needs(const CommandLine &line, const calibration::Targets &targets) const;

    bool recording() const { return !path_.isEmpty(); }
    const QString &path() const { return path_; }
    const LabSettings &lab() const { return lab_; }

    // A point of the run from its window: each quantity with a reference
    // (as typed in refs) judged.
    Point point(const QString &phase, const QString &command, const Source &source, const calibration::Window &window,
                const std::array<QString, calibration::QuantityCount> &refs, const calibration::Targets &targets,
                const QString &started, const QString &finished) const;
    // Appends it when recording: empty, or why it could not.
    QString append(const Point &p) const;

    // For the summary: "error +4.212 %Rh, U 1.001 %Rh (k = 2), tolerance ±3 %Rh:
    // fail (simple rule)".
    static QString judgedText(const QuantityPoint &q, const QString &unit, calibration::Rule rule);
    // For --json: <key>_error, <key>_uncertainty, <key>_tolerance, <key>_conformity
    // (nulls when the point was not reached).
    static void judgedJson(JsonLine &json, const QString &key, const std::optional<QuantityPoint> &q);

private:
    QString path_;
    LabSettings lab_;
    QString sensorId_, model_, operator_, ambientTemp_, ambientHum_;
};

} // namespace cli
