#pragma once
#include <QString>
#include <QStringList>

// The devices behind COM1 to COM<count> on this machine, now (see
// port_map.h); an empty entry where nothing stands behind the number.
QStringList devicesForComs(int count);

// The same for one number. On Windows this is the name to open ("COM3"),
// and devicesForComs gives the name Windows shows for it instead
// ("USB-SERIAL CH340 (COM3)"), or an empty entry where no such port is.
QString deviceForComHere(int n);
