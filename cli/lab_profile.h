#pragma once
#include <QDate>
#include <QString>
#include <optional>

#include "uncertainty.h"

// What a lab keeps from sensor to sensor: its name and address, the
// reference with its traceability and uncertainties, the tolerances and the
// decision rule. They come from an INI file (--lab FILE), and an option of
// the same meaning overrides its key:
//
//     [lab]        name, address
//     [reference]  id, serial, certificate, due (ISO 8601),
//                  temp_uncertainty, hum_uncertainty (expanded, k = 2)
//     [decision]   rule (simple, guard-band), temp_tolerance, hum_tolerance
namespace cli {

class CommandLine;

struct LabSettings {
    QString labName, labAddress;
    QString refId, refSerial, refCertificate, refDue;
    // Figures as typed, so the record and the certificate keep their digits.
    QString refTempUncertainty, refHumUncertainty;
    QString tempTolerance = QStringLiteral("0.3"), humTolerance = QStringLiteral("3");
    calibration::Rule rule = calibration::Rule::Simple;
    // The due date has passed, and --allow-expired-reference took it all the same.
    bool refExpired = false;

    // By quantity (0 temperature, 1 humidity), as typed; empty when not given.
    QString refUncertainty(int q) const { return q == 0 ? refTempUncertainty : refHumUncertainty; }
    QString tolerance(int q) const { return q == 0 ? tempTolerance : humTolerance; }
};

// --lab, an option for each key of the file, --allow-expired-reference.
void addLabOptions(CommandLine &line);

// The profile's keys with the options over them, checked: a figure that is
// not a number, a date that is not one, an unknown rule or key, and a
// reference past its due date on `today` (unless allowed) give nothing,
// with the reason in *error.
std::optional<LabSettings> labSettings(const CommandLine &line, const QDate &today, QString *error);

} // namespace cli
