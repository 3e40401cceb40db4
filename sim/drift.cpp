#include "drift.h"

#include <algorithm>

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

} // namespace

Drift::Drift(const Sensor &start)
    : temperature_(static_cast<std::int16_t>(start.measured(Temperature))),
      humidity_(start.measured(Humidity))
{
}

void Drift::apply(Sensor &sensor, unsigned second) const
{
    // 0.03 ℃ a second within ±1.50 ℃; 0.07 %Rh a second within ±2.10 %Rh.
    const std::int32_t t = std::clamp(temperature_ + 3 * triangle(second, 50), -4000, 12500);
    const std::int32_t h = std::clamp(humidity_ + 7 * triangle(second, 30), 0, 10000);
    sensor.setMeasured(Temperature, static_cast<std::uint16_t>(t));
    sensor.setMeasured(Humidity, static_cast<std::uint16_t>(h));
}

} // namespace sim
