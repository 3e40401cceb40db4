#pragma once
#include <QString>
#include <QList>
#include <QStringList>

// The devices behind COM1 to COM<count> on this machine, now (see
// port_map.h); an empty entry where nothing stands behind the number.
QStringList devicesForComs(int count);

// Those devices as the port list's tool tips tell them, each with whether
// it is there now: a name in HT7250_COM<n> may name nothing.
struct ComDevice {
    QString shown; // as devicesForComs gives it
    bool present = false;
};
QList<ComDevice> comDevices(int count);

// The same for one number. On Windows this is the name to open ("COM3"),
// and devicesForComs gives the name Windows shows for it instead
// ("USB-SERIAL CH340 (COM3)"), or an empty entry where no such port is.
QString deviceForComHere(int n);
