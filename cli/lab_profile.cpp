/*
 * Gathers the lab's settings from an INI profile and the command line into one LabSettings. The
 * Keys table drives it all: addLabOptions() makes an option of each row, and labSettings() uses
 * the same rows to match profile keys, apply options and check values. Values pass through in
 * layers, defaults first, then the profile, then the options, and are checked only once the last
 * layer is in. The expiry of the reference is decided at the end, on a date already known to be
 * valid.
 */
#include "lab_profile.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#include "command_line.h"
#include "input_number.h"

namespace cli {

namespace {

// Chooses the check a value gets in labSettings; Text gets none.
enum class Kind { Text, Date, Uncertainty, Tolerance, Rule };

// Ties a profile key to its option and to the field both of them fill. A row with no field has its
// value kept apart as the rule's text.
struct Key {
    const char *section, *key, *option, *valueName;
    Kind kind;
    QString LabSettings::*field; // none for the rule, which is checked into LabSettings::rule
    const char *help;
};

// The order of the rows is also the order of checking, so of several wrong values the topmost
// row's is the one reported.
const Key Keys[] = {
    {"lab", "name", "lab-name", "TEXT", Kind::Text, &LabSettings::labName, "the lab's name"},
    {"lab", "address", "lab-address", "TEXT", Kind::Text, &LabSettings::labAddress, "the lab's address"},
    {"reference", "id", "ref-id", "TEXT", Kind::Text, &LabSettings::refId, "the reference's id in the lab"},
    {"reference", "serial", "ref-serial", "TEXT", Kind::Text, &LabSettings::refSerial, "the reference's serial number"},
    {"reference", "certificate", "ref-certificate", "TEXT", Kind::Text, &LabSettings::refCertificate,
     "the number of the reference's own calibration certificate"},
    {"reference", "due", "ref-due", "DATE", Kind::Date, &LabSettings::refDue,
     "when the reference's calibration is due, YYYY-MM-DD; past it the reference is refused"},
    {"reference", "temp_uncertainty", "ref-temp-uncertainty", "U", Kind::Uncertainty, &LabSettings::refTempUncertainty,
     "the reference's expanded uncertainty (k = 2) in temperature, ℃"},
    {"reference", "hum_uncertainty", "ref-hum-uncertainty", "U", Kind::Uncertainty, &LabSettings::refHumUncertainty,
     "the reference's expanded uncertainty (k = 2) in humidity, %Rh"},
    {"decision", "rule", "rule", "RULE", Kind::Rule, nullptr,
     "the decision rule: simple (within the tolerance: pass) or guard-band (default simple)"},
    {"decision", "temp_tolerance", "temp-tolerance", "T", Kind::Tolerance, &LabSettings::tempTolerance,
     "the tolerance in temperature, ± ℃ (default 0.3)"},
    {"decision", "hum_tolerance", "hum-tolerance", "T", Kind::Tolerance, &LabSettings::humTolerance,
     "the tolerance in humidity, ± %Rh (default 3)"},
};

QString keyName(const Key &k) { return QStringLiteral("[%1] %2").arg(QLatin1String(k.section), QLatin1String(k.key)); }

} // namespace

// Must run before the command line is parsed, since labSettings asks the line for these same
// options.
void addLabOptions(CommandLine &line)
{
    line.add({QStringLiteral("lab"), QStringLiteral("FILE"),
              QStringLiteral("the lab profile, an INI file: [lab] name, address; [reference] id, serial, certificate, "
                             "due, temp_uncertainty, hum_uncertainty; [decision] rule, temp_tolerance, hum_tolerance. "
                             "The options below override its keys")});
    for (const Key &k : Keys)
        line.add({QLatin1String(k.option), QLatin1String(k.valueName), QString::fromUtf8(k.help)});
    line.add({QStringLiteral("allow-expired-reference"), {},
              QStringLiteral("use a reference past its due date; the record and the certificate say so")});
}

// On failure the result is empty and *error holds the message, so error must not be null; on
// success it is left untouched. Today's date is passed in and serves only the expiry test.
std::optional<LabSettings> labSettings(const CommandLine &line, const QDate &today, QString *error)
{
    LabSettings lab;
    // Starts as the name of the default rule, so a run that sets none passes the same check as one
    // that does.
    QString ruleText = QLatin1String(calibration::ruleName(lab.rule));
    // Where each value came from, for a message about it.
    QString from[std::size(Keys)];
    // Records value and origin together: a later layer replaces both, and a message names the
    // place the value in force came from.
    const auto set = [&](std::size_t i, const QString &value, const QString &where) {
        from[i] = where;
        if (Keys[i].field)
            lab.*(Keys[i].field) = value;
        else
            ruleText = value;
    };

    const QString path = line.value(QStringLiteral("lab"));
    if (!path.isEmpty()) {
        // QSettings takes a missing file for an empty one without an error, so a mistyped path
        // would otherwise run on defaults.
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("the lab profile %1 is not there").arg(path);
            return std::nullopt;
        }
        QSettings ini(path, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) {
            *error = QStringLiteral("the lab profile %1 cannot be read as an INI file").arg(path);
            return std::nullopt;
        }
        // allKeys joins section and key with a slash, as in reference/due, which is the form the
        // table's names are put into for the comparison.
        for (const QString &name : ini.allKeys()) {
            const auto k = std::find_if(std::begin(Keys), std::end(Keys), [&](const Key &key) {
                return name == QLatin1String(key.section) + QLatin1Char('/') + QLatin1String(key.key);
            });
            if (k == std::end(Keys)) {
                // A misspelt key would leave a default in its place unseen.
                const QString shown = name.contains(QLatin1Char('/'))
                                          ? QStringLiteral("[%1] %2").arg(name.section(QLatin1Char('/'), 0, 0),
                                                                          name.section(QLatin1Char('/'), 1))
                                          : name;
                *error = QStringLiteral("the lab profile %1 has a key this ht7250 does not know: %2").arg(path, shown);
                return std::nullopt;
            }
            // An unquoted comma makes a list of the value: it was one text.
            set(std::size_t(k - std::begin(Keys)), ini.value(name).toStringList().join(QStringLiteral(", ")).trimmed(),
                QStringLiteral("%1 in %2").arg(keyName(*k), path));
        }
    }
    // Run after the profile, so that an option given on the command line wins over its key.
    for (std::size_t i = 0; i < std::size(Keys); ++i)
        if (line.isSet(QLatin1String(Keys[i].option)))
            set(i, line.value(QLatin1String(Keys[i].option)), QStringLiteral("--%1").arg(QLatin1String(Keys[i].option)));

    // Only the value left in force is checked: a bad tolerance in the profile does no harm when
    // --temp-tolerance replaces it. Defaults pass through here too, but have no origin to name, so
    // a default in LabSettings must satisfy its own check.
    for (std::size_t i = 0; i < std::size(Keys); ++i) {
        const Key &k = Keys[i];
        const QString value = k.field ? lab.*(k.field) : ruleText;
        // An empty value means not given and stays empty in its field; an empty rule leaves the
        // default rule in place.
        if (value.isEmpty() || k.kind == Kind::Text)
            continue;
        QString wrong;
        if (k.kind == Kind::Date) {
            // The length test also turns away a date with something after it, such as a time of
            // day.
            if (!QDate::fromString(value, Qt::ISODate).isValid() || value.size() != 10)
                wrong = QStringLiteral("is not a date (YYYY-MM-DD)");
        } else if (k.kind == Kind::Rule) {
            if (const auto rule = calibration::ruleNamed(value.toStdString()))
                lab.rule = *rule;
            else
                wrong = QStringLiteral("is not a decision rule (simple or guard-band)");
        } else {
            // Zero is a valid uncertainty but not a valid tolerance. The range is tested as a
            // whole and then negated, so text that is no number fails, and so would a NaN, for
            // which every comparison is false. The upper bound keeps out infinity.
            const auto v = input::parseNumber(value.toStdString());
            if (k.kind == Kind::Uncertainty && !(v && *v >= 0 && *v < 1e6))
                wrong = QStringLiteral("is not an uncertainty (a number, 0 or more)");
            if (k.kind == Kind::Tolerance && !(v && *v > 0 && *v < 1e6))
                wrong = QStringLiteral("is not a tolerance (a number above 0)");
        }
        // Reads, for example, "--temp-tolerance '0' is not a tolerance (a number above 0)"; for a
        // profile value the start is "[decision] temp_tolerance in" and the path.
        if (!wrong.isEmpty()) {
            *error = QStringLiteral("%1 '%2' %3").arg(from[i], value, wrong);
            return std::nullopt;
        }
    }

    // The comparison is strict: on the due day itself the reference still counts as valid, and
    // from the next day it has expired. Without a due date there is no expiry test.
    if (!lab.refDue.isEmpty() && QDate::fromString(lab.refDue, Qt::ISODate) < today) {
        if (!line.isSet(QStringLiteral("allow-expired-reference"))) {
            *error = QStringLiteral("the reference %1 was due for calibration on %2 and has expired; nothing sent "
                                    "(--allow-expired-reference uses it all the same, and the record says so)")
                         .arg(lab.refId.isEmpty() ? QStringLiteral("(no id)") : lab.refId, lab.refDue);
            return std::nullopt;
        }
        // Reached only when the option allowed it; the flag carries the expiry on to whoever uses
        // the settings.
        lab.refExpired = true;
    }
    return lab;
}

} // namespace cli
