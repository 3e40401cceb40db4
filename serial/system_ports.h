#pragma once
#include <QString>
#include <QStringList>

// The devices behind COM1 to COM<count> on this machine, now (see
// port_map.h); an empty entry where nothing stands behind the number.
QStringList devicesForComs(int count);

// The same for one number.
QString deviceForComHere(int n);
