#pragma once
#include "sensor.h"

namespace sim {

// A slow, repeatable wander of the measured temperature and humidity around
// their starting values, one step a second, so that polling shows changes.
class Drift
{
public:
    explicit Drift(const Sensor &start);

    // Sets the measured values for the given second since the start.
    void apply(Sensor &sensor, unsigned second) const;

private:
    std::int32_t temperature_;
    std::int32_t humidity_;
};

} // namespace sim
