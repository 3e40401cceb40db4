#include "port_name.h"

#include <QRegularExpression>

#include "system_ports.h"

#ifndef _WIN32
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>
#endif

namespace cli {

namespace {
// The window's port list runs to COM25.
constexpr int ComCount = 25;
#ifndef _WIN32
// What udev tells of each serial device present, by its path: a USB
// adapter's product and maker.
QHash<QString, QString> descriptions()
{
    QHash<QString, QString> found;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QString text = info.description();
        const QString maker = info.manufacturer();
        if (!maker.isEmpty() && !text.contains(maker))
            text = text.isEmpty() ? maker : QStringLiteral("%1, %2").arg(text, maker);
        found.insert(info.systemLocation(), text);
    }
    return found;
}
#endif

} // namespace

QString PortName::label() const
{
    if (device.isEmpty() || device.compare(name, Qt::CaseInsensitive) == 0)
        return name;
    return QStringLiteral("%1 (%2)").arg(name, device);
}

PortName resolvePort(const QString &given)
{
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(given);
    if (!m.hasMatch()) {
#ifndef _WIN32
        // A bare name is a device in /dev, as the serial layer takes it
        // ("ttyUSB0"); a relative path is the file there, from here.
        if (!given.startsWith(QLatin1Char('/')))
            return {given, 0, given.contains(QLatin1Char('/')) ? QFileInfo(given).absoluteFilePath() : QStringLiteral("/dev/") + given};
#endif
        return {given, 0, given};
    }
    const int n = m.captured(1).toInt();
    return {QStringLiteral("COM%1").arg(n), n, deviceForComHere(n)};
}

QList<MappedPort> mappedPorts()
{
    QList<MappedPort> ports;
    const QStringList devices = devicesForComs(ComCount);
#ifndef _WIN32
    const QHash<QString, QString> known = descriptions();
#endif
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].isEmpty())
            continue;
        const int n = i + 1;
#ifdef _WIN32
        // There the list gives the name Windows shows, and COM<n> is opened.
        ports.append({{QStringLiteral("COM%1").arg(n), n, deviceForComHere(n)}, devices[i]});
#else
        // A /dev/serial/by-id/... link names the same device; HT7250_COM<n>
        // may name one that is not there (any more).
        const QString real = QFileInfo(devices[i]).canonicalFilePath();
        ports.append({{QStringLiteral("COM%1").arg(n), n, devices[i]}, known.value(real.isEmpty() ? devices[i] : real),
                      real.isEmpty()});
#endif
    }
    return ports;
}

} // namespace cli
