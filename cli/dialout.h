#pragma once
#include <QString>

namespace cli {

// On Linux, after a failed open of the device: when this user may not open
// it, what to run so that they may (join its group, or log in again); when
// they may, that another program may hold it. Empty where the device is
// not there, and on Windows, whose own cause says it.
QString openHint(const QString &device);

} // namespace cli
