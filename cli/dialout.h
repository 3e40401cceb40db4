#pragma once
#include <QString>

namespace cli {

// On Linux, after the system refused this user the device: what to run so
// that they may open it (join its group, or log in again), or who may give
// it to them. Empty where the device is not there, and on Windows.
QString permissionHint(const QString &device);

} // namespace cli
