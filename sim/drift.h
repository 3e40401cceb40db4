#pragma once
#include "sensor.h"

#include <array>
#include <optional>

namespace sim {

// How the measured values move with time.
struct Motion
{
    // A slow, repeatable wander round the values, so that polling shows changes.
    bool wander = false;
    // Where they settle, in hundredths, as a sensor beside a reference does:
    // the gap to it shrinks by a factor e every settleSeconds.
    std::optional<std::array<std::int32_t, 2>> settleTo;
    double settleSeconds = 2;

    explicit operator bool() const { return wander || settleTo.has_value(); }
};

// The measured temperature and humidity at each second since the start,
// one step a second.
class Drift
{
public:
    Drift(const Sensor &start, const Motion &motion);

    // Sets the measured values for the given second since the start.
    void apply(Sensor &sensor, unsigned second) const;

private:
    std::int32_t temperature_;
    std::int32_t humidity_;
    Motion motion_;
};

} // namespace sim
