#include "system_ports.h"

#include <QSerialPortInfo>

#include "port_map.h"

QStringList devicesForComs(int count)
{
    std::vector<std::string> present;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        present.push_back(info.systemLocation().toStdString());
    const EnvLookup env = [](const std::string &name) -> std::optional<std::string> {
        if (!qEnvironmentVariableIsSet(name.c_str()))
            return std::nullopt;
        return qEnvironmentVariable(name.c_str()).toStdString();
    };
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    QStringList devices;
    for (int n = 1; n <= count; ++n)
        devices << QString::fromStdString(deviceForCom(n, env, present, windows));
    return devices;
}

QString deviceForComHere(int n) { return n >= 1 ? devicesForComs(n).constLast() : QString(); }
