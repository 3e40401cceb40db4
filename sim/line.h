#pragma once
#include "drift.h"
#include "faults.h"
#include "sensor.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// A station that stops answering for a while, as a dead sensor or a cut
// wire does: counting the requests to its own address from 1, it ignores
// the from-th to the to-th (to 0: for good), those to 250 among them.
struct Silence
{
    std::uint8_t station = 0;
    unsigned from = 1;
    unsigned to = 0;
};

// The sensors on one line. Each hears every request; those that listen at
// the line's rate answer, and where several answer at once (station 250)
// their replies collide.
class Line
{
public:
    // One sensor for each address, the n-th (from 0) reading n steps of
    // `step` hundredths of ℃ and %Rh above `registers`.
    Line(const std::vector<std::uint8_t> &addresses, const RegisterFile &registers,
         const std::array<std::int32_t, 2> &step, std::vector<Silence> silences, const Motion &motion);

    struct Answer
    {
        bool heard = false; // some sensor listens at this rate
        Bytes reply;        // what goes on the line; empty for nothing
    };
    // One complete request with a valid CRC, sent at `rate` (anyRate: each
    // sensor hears whatever the rate).
    Answer handle(const Bytes &request, unsigned rate, bool anyRate, const Faults &faults);

    // The measured values of every sensor for the given second since the start.
    void drift(unsigned second);

    std::size_t size() const { return sensors_.size(); }
    const Sensor &sensor(std::size_t i) const { return sensors_[i].sensor; }

private:
    struct Station
    {
        Sensor sensor;
        Drift drift;
        std::optional<Silence> silence;
        unsigned asked = 0; // requests to its own address so far
        bool silentNow() const;
    };
    std::vector<Station> sensors_;
};

// Two sensors sending at once: the line is idle high and each bit is 0
// where either drives it low; the longer reply goes on alone.
Bytes collide(const Bytes &a, const Bytes &b);

} // namespace sim
