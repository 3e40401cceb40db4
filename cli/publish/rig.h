#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "port_name.h"

namespace publish {

// One --sensor: a line and the stations asked on it, PORT[@RATE]:STATIONS,
// as "COM1:1-8" or "/dev/ttyUSB1@19200:3,7".
struct SensorLine {
    QString port;
    int rate = 0; // 0: not given
    QList<int> stations;
};

// The --sensor text taken apart, or the reason it is refused in *error.
std::optional<SensorLine> parseSensorLine(const QString &text, QString *error);

// A sensor of the rig: a station on a port.
struct Sensor {
    int port = 0;  // index into Rig::ports
    int station = 0;
    QString name;  // "COM1-5", "ttyUSB1-3": the port's name and the station
};

// One line: the port, its rate and the stations asked on it, in order.
struct RigPort {
    cli::PortName port;
    int rate = 0;
    QList<int> sensors; // indexes into Rig::sensors
};

struct Rig {
    QList<RigPort> ports;
    QList<Sensor> sensors;
};

// The --sensor lines as one rig: a port named twice is one line, its stations
// joined, unless the two name different rates; a station named twice, or
// two ports that give one sensor name, are refused. `resolve` turns a
// port's name into the port (cli::resolvePort outside the tests).
std::optional<Rig> makeRig(const QList<SensorLine> &lines, cli::PortName (*resolve)(const QString &), QString *error);

// The port's part of a sensor's name: "COM1", and a device path's last
// part ("/dev/ttyUSB1" gives "ttyUSB1", "\\.\COM12" gives "COM12").
QString shortPortName(const QString &port);

} // namespace publish
