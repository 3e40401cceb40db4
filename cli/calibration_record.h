#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "lab_profile.h"
#include "output.h"
#include "uncertainty.h"

// The calibration record: JSON Lines, one object a point, appended and
// flushed as each point ends, so that many runs (one a salt, one a chamber)
// build the record of one sensor's calibration. `ht7250 certificate`
// renders it. Figures the operator typed are strings, as typed, so their
// digits stay; figures the tool worked out are numbers.
namespace cli {

inline constexpr char RecordFormat[] = "ht7250-calibration";
constexpr int RecordSchema = 1;

// One quantity of a point, judged against its reference.
struct QuantityPoint {
    QString reference;   // as typed
    QString refUncertainty; // the reference's, expanded, as typed; empty when not stated
    QString tolerance;   // ± as typed
    double spreadBound = 0;
    calibration::Statistics stats;
    double error = 0;    // mean minus reference, to the thousandth
    std::optional<calibration::Budget> budget; // with the reference's uncertainty
    calibration::Conformity conformity = calibration::Conformity::Fail;
    std::optional<long> offsetOld, offsetNew; // hundredths
};
// The figures of one quantity from its readings (hundredths).
QuantityPoint judge(const QString &reference, const std::vector<long> &hundredths, const LabSettings &lab, int q,
                    double spreadBound);

struct Point {
    QString id;              // unique, made by newPointId()
    QString phase;           // "as-found" or "as-left"
    QString asFound;         // an as-left point's as-found id
    QString command;         // "check", "calibrate"
    QString started, finished;
    QString sensorId, model;
    Source source;
    LabSettings lab;
    QString operatorName, ambientTemp, ambientHum; // as typed, may be empty
    double windowSeconds = 0;
    // The figures speak of one set of reads: those of the window.
    int reads = 0;           // in the window the figures come from
    int noReading = 0;       // of those, the ones that held 0xFFFF (taken as 0.00: where it
                             // is a failed read, it starts the window again)
    std::array<std::optional<QuantityPoint>, 2> quantity; // temperature, humidity
};
QString newPointId();
// The point as one line of the record, without its line end.
QString pointLine(const Point &p);

// A record as it stands: every line a whole object of this format and
// schema. A file that is not there, or empty, is a record of no point.
struct RecordRead {
    QList<QJsonObject> points;
    QString error; // why the record is refused; empty when it is sound
};
RecordRead readRecord(const QString &path);

// Appends the line and its line end in one write, flushed; false with *error.
bool appendPoint(const QString &path, const QString &line, QString *error);

// --record, --sensor-id, --model, --operator, --ambient-temp, --ambient-hum.
void addRecordOptions(CommandLine &line);

} // namespace cli
