#include "drift.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Triangle wave: 0, 1, ..., amplitude, ..., -amplitude, ..., 0 again.
std::int32_t triangle(unsigned n, std::int32_t amplitude)
{
    const auto p = static_cast<std::int32_t>(n % static_cast<unsigned>(4 * amplitude));
    if (p <= amplitude)
        return p;
    if (p <= 3 * amplitude)
        return 2 * amplitude - p;
    return p - 4 * amplitude;
}

// From `from` towards `to`, the gap shrinking by e every tau seconds.
std::int32_t approach(std::int32_t from, std::int32_t to, unsigned second, double tau)
{
    return to + std::int32_t(std::lround((from - to) * std::exp(-double(second) / tau)));
}

} // namespace

Drift::Drift(const Sensor &start, const Motion &motion)
    : temperature_(static_cast<std::int16_t>(start.measured(Temperature))),
      humidity_(start.measured(Humidity)), motion_(motion)
{
}

void Drift::apply(Sensor &sensor, unsigned second) const
{
    std::int32_t t = temperature_, h = humidity_;
    if (const auto &to = motion_.settleTo) {
        t = approach(t, (*to)[0], second, motion_.settleSeconds);
        h = approach(h, (*to)[1], second, motion_.settleSeconds);
    }
    if (motion_.wander) {
        // 0.03 ℃ a second within ±1.50 ℃; 0.07 %Rh a second within ±2.10 %Rh.
        t += 3 * triangle(second, 50);
        h += 7 * triangle(second, 30);
    }
    t = std::clamp(t, -4000, 12500);
    h = std::clamp(h, 0, 10000);
    sensor.setMeasured(Temperature, static_cast<std::uint16_t>(t));
    sensor.setMeasured(Humidity, static_cast<std::uint16_t>(h));
}

} // namespace sim
