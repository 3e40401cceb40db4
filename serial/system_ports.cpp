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

QString deviceForComHere(int n)
{
    if (n < 1)
        return {};
    // A number the environment names needs no scan of the system's ports: that
    // walks every tty in udev, a tenth of the instructions of start-up.
    const QByteArray name = "HT7250_COM" + QByteArray::number(n);
    if (!qEnvironmentVariableIsEmpty(name.constData()))
        return qEnvironmentVariable(name.constData());
    return devicesForComs(n).constLast();
}
