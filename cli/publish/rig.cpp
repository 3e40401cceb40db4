/*
 * Turns --sensor texts into a checked rig. parseSensorLine takes one text apart and refuses what
 * is wrong within it; makeRig then joins the results, so that each device is one port with one
 * rate and each sensor has a name of its own. Ports and sensors refer to each other by index,
 * which holds because both lists only grow. A refusal gives no value and puts the reason in
 * *error.
 */
#include "rig.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "command_line.h"
#include "ht7250.h"

namespace publish {

namespace {

// A whole number within lo and hi, or nothing. The bounds are ints, so the cast loses nothing.
std::optional<int> digits(const QString &text, int lo, int hi)
{
    const std::optional<long long> v = cli::wholeNumberIn(text, lo, hi);
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// What stands behind a port, for telling two names of one device apart.
QString deviceKey(const cli::PortName &port)
{
    // Follows links, so a /dev/serial/by-id name and the /dev/ttyUSB0 it leads to give one key. It
    // is empty when nothing exists at the path, and the name as given then has to do.
    const QString real = QFileInfo(port.device).canonicalFilePath();
#ifdef _WIN32
    // Device names on Windows ignore case: com1 and COM1 are one port.
    return (real.isEmpty() ? port.device : real).toUpper();
#else
    return real.isEmpty() ? port.device : real;
#endif
}

} // namespace

std::optional<SensorLine> parseSensorLine(const QString &text, QString *error)
{
    // The stations follow the last colon: a device path may hold colons
    // of its own (/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0).
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Covers both a text without a colon (-1) and one that starts with its only colon (0), which
    // has no port.
    if (colon <= 0) {
        *error = QStringLiteral("'%1' is not PORT[@RATE]:STATIONS, as COM1:1-8 or /dev/ttyUSB1@19200:3,7").arg(text);
        return std::nullopt;
    }
    SensorLine given;
    given.port = text.left(colon);
    // The rate is cut off the port's part only, after the stations are gone:
    // /dev/ttyUSB1@19200:3,7 leaves /dev/ttyUSB1 and 19200. Without an @ the rate stays 0, for
    // makeRig to fill in.
    if (const qsizetype at = given.port.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString rate = given.port.mid(at + 1);
        const std::optional<int> r = digits(rate, 1, 1000000);
        if (!r || std::find(ht7250::Rates.begin(), ht7250::Rates.end(), *r) == ht7250::Rates.end()) {
            *error = QStringLiteral("'%1': the rate '%2' is not a rate the sensor takes: %3").arg(text, rate, cli::rateList());
            return std::nullopt;
        }
        given.rate = *r;
        given.port.truncate(at);
    }
    // Asked again after the rate is cut, for a text such as @19200:3.
    if (given.port.isEmpty()) {
        *error = QStringLiteral("'%1' names no port").arg(text);
        return std::nullopt;
    }
    const QString list = text.mid(colon + 1);
    for (const QString &item : list.split(QLatin1Char(','))) {
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        // Without a dash, left(-1) gives the whole item, so 7 is read as first and then taken as
        // last too.
        const std::optional<int> first = digits(item.left(dash), ht7250::MinAddress, ht7250::MaxAddress);
        const std::optional<int> last =
            dash < 0 ? first : digits(item.mid(dash + 1), ht7250::MinAddress, ht7250::MaxAddress);
        // A range may not run backwards: 8-1 is refused, 4-4 is the one station 4.
        if (!first || !last || *last < *first) {
            *error = QStringLiteral("'%1': the stations '%2' are not a list of addresses 1 to 250, as 1-8 or 3,7")
                         .arg(text, list);
            return std::nullopt;
        }
        for (int s = *first; s <= *last; ++s) {
            // Overlaps count as well: 1-4,3 is refused at the 3. The same station in two --sensor
            // options is found in makeRig.
            if (given.stations.contains(s)) {
                *error = QStringLiteral("'%1' names station %2 twice").arg(text).arg(s);
                return std::nullopt;
            }
            given.stations.append(s);
        }
    }
    return given;
}

QString shortPortName(const QString &port)
{
    // Without a separator both searches give -1, so the cut falls at 0 and the name stays whole,
    // as for COM1.
    const qsizetype cut = std::max(port.lastIndexOf(QLatin1Char('/')), port.lastIndexOf(QLatin1Char('\\')));
    return port.mid(cut + 1);
}

std::optional<Rig> makeRig(const QList<SensorLine> &lines, cli::PortName (*resolve)(const QString &), QString *error)
{
    Rig rig;
    QList<QString> keys; // of rig.ports, in order
    for (const SensorLine &wanted : lines) {
        const cli::PortName port = resolve(wanted.port);
        // A COM number with nothing behind it now is still its own port.
        const QString key = port.device.isEmpty() ? port.name.toUpper() : deviceKey(port);
        // Filled in before the comparison below, so a port named once without a rate and once with
        // the default one agrees with itself.
        const int rate = wanted.rate == 0 ? ht7250::DefaultRate : wanted.rate;
        qsizetype at = keys.indexOf(key);
        if (at < 0) {
            at = rig.ports.size();
            keys.append(key);
            rig.ports.append({port, rate, {}});
        } else if (rig.ports[at].rate != rate) {
            *error = QStringLiteral("%1 is named at %2 and at %3 baud: one line has one rate")
                         .arg(port.name)
                         .arg(rig.ports[at].rate)
                         .arg(rate);
            return std::nullopt;
        }
        // The reference stays good for the rest of this pass, since only rig.sensors grows below;
        // an append to rig.ports here could leave it dangling.
        RigPort &line = rig.ports[at];
        for (const int station : wanted.stations) {
            for (const int s : line.sensors) {
                if (rig.sensors[s].station == station) {
                    *error = QStringLiteral("station %1 on %2 is named twice").arg(station).arg(line.port.name);
                    return std::nullopt;
                }
            }
            const QString name = QStringLiteral("%1-%2").arg(shortPortName(line.port.name)).arg(station);
            // Two devices can share a last part, as /dev/ttyUSB1 and /tmp/ttyUSB1 would both give
            // ttyUSB1-3. The name stands for the sensor in the MQTT topics, so it has to be unique
            // in the whole rig.
            for (const Sensor &other : rig.sensors) {
                if (other.name == name) {
                    *error = QStringLiteral("%1 and %2 both give the sensor name %3")
                                 .arg(rig.ports[other.port].port.name, line.port.name, name);
                    return std::nullopt;
                }
            }
            // The size before the append is the new sensor's index. COM1:1-2 followed by COM1:5
            // gives sensors 0, 1 and 2, all on port 0.
            line.sensors.append(int(rig.sensors.size()));
            rig.sensors.append({int(at), station, name});
        }
    }
    if (rig.sensors.isEmpty())
        *error = QStringLiteral("give at least one --sensor PORT[@RATE]:STATIONS");
    return rig.sensors.isEmpty() ? std::nullopt : std::optional<Rig>(rig);
}

} // namespace publish
