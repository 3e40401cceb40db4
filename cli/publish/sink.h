#pragma once
#include "station_read.h"

namespace publish {

// Where the reads go: stdout, the MQTT broker, the metrics endpoint. Each
// is called on the thread of the line's poller, one call at a time for the
// whole rig (the caller holds a lock), in the order the reads of a line came.
class Sink
{
public:
    virtual ~Sink() = default;
    // Every read, answered or not.
    virtual void reading(const StationRead &read) = 0;
    // A sensor came online (its first sound answer) or went offline (three
    // missed reads, or its port lost).
    virtual void availability(int sensor, bool online) = 0;
};

} // namespace publish
