#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace cli {

class Exchange;

// The address read through station 250, heard out to its timeout. Every
// sensor on a line answers it, so exactly one sound reply and nothing else
// is one sensor alone, and gives its address. Asked before anything goes
// through 250, which every sensor on the line would take.
struct LoneSensor {
    std::optional<std::uint8_t> address;
    QString failure; // why not one sensor, when not
    bool many = false; // bytes came, but not one sound reply: more than one sensor, or noise
};
LoneSensor loneSensor(Exchange &exchange, int retries);

} // namespace cli
