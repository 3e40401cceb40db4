#pragma once
#include <QList>
#include <QString>

namespace cli {

// A port as the user named it: COM<n>, which the COM map turns into a
// device as the window does, or a device path taken as it is.
struct PortName {
    QString name;   // "COM1" or the path given
    int com = 0;    // the COM number, 0 for a path
    QString device; // what is opened; empty where nothing stands behind COM<n>
    // "COM1 (/dev/ttyUSB0)", "COM3", "/dev/ttyUSB0", "ttyUSB0 (/dev/ttyUSB0)"
    QString label() const;
};

PortName resolvePort(const QString &given);

// The COM numbers of the window's list with a device behind them now, and
// what the system calls each device (a USB adapter's name; empty for a pty).
struct MappedPort {
    PortName port;
    QString description;
    bool missing = false; // the device named is not there
};
QList<MappedPort> mappedPorts();

} // namespace cli
