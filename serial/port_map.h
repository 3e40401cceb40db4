#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Serial devices in COM order: USB adapters (ttyUSB*) first, then ttyACM*,
// then the rest (ttyS*, ttyAMA*, ...), each group in numeric order, so one
// plugged-in adapter is COM1.
std::vector<std::string> orderSerialDevices(std::vector<std::string> devices);

using EnvLookup = std::function<std::optional<std::string>(const std::string &name)>;

// The serial devices present, asked only when a number needs them: a scan
// of the system's ports is slow.
using PresentDevices = std::function<std::vector<std::string>()>;

// The device behind COM<n>: HT7250_COM<n> when set and not empty; else on
// Linux the n-th present device in COM order; on Windows "COM<n>".
// Empty when nothing stands behind the number.
std::string deviceForCom(int n, const EnvLookup &env, const PresentDevices &present, bool windows);
