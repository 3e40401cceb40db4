#pragma once
#include "sensor.h"

#include <string>

namespace sim {

// The misbehaviours a test or a demo can ask for, any of them together.
struct Faults
{
    bool badCrc = false;      // every reply's CRC wrong
    bool exception = false;   // every request refused with exception 04
    bool silent = false;      // no reply at all
    bool shortReply = false;  // replies cut to half their length
    bool noise = false;       // random bytes a few ms after each reply
    bool split = false;       // replies written one byte at a time
    bool idleNoise = false;   // random bytes every 100 ms, asked or not
    bool keepOld = false;     // writes echoed as taken, but nothing changes
    bool badEcho = false;     // the echo of a write with a wrong CRC; the write is taken
};

// Turns on the fault of that name; false for a name it does not know.
bool enableFault(Faults &faults, const std::string &name);

// The names enableFault() knows, for the help text.
const char *faultNames();

// The sensor's reply to one request, spoiled as the faults say. Timing
// faults (noise, split, idle noise) are the writer's business, not this one's.
Bytes respond(Sensor &sensor, const Faults &faults, const Bytes &request);

} // namespace sim
