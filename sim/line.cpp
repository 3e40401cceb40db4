#include "line.h"

#include <algorithm>

namespace sim {

namespace {

std::uint16_t stepped(std::uint16_t value, std::int32_t step, std::size_t n, bool isSigned)
{
    const std::int32_t start = isSigned ? std::int32_t(std::int16_t(value)) : std::int32_t(value);
    const std::int32_t v = start + step * std::int32_t(n);
    return std::uint16_t(isSigned ? std::clamp(v, -32768, 32767) : std::clamp(v, 0, 65535));
}

} // namespace

Bytes collide(const Bytes &a, const Bytes &b)
{
    Bytes line(std::max(a.size(), b.size()), 0xFF);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = std::uint8_t((i < a.size() ? a[i] : 0xFF) & (i < b.size() ? b[i] : 0xFF));
    return line;
}

Line::Line(const std::vector<std::uint8_t> &addresses, const RegisterFile &registers,
           const std::array<std::int32_t, 2> &step, std::vector<Silence> silences, const Motion &motion)
{
    sensors_.reserve(addresses.size());
    for (std::size_t n = 0; n < addresses.size(); ++n) {
        RegisterFile regs = registers;
        regs[Temperature] = stepped(regs[Temperature], step[0], n, true);
        regs[Humidity] = stepped(regs[Humidity], step[1], n, false);
        const Sensor sensor(addresses[n], regs);
        std::optional<Silence> silence;
        for (const Silence &s : silences)
            if (s.station == addresses[n])
                silence = s;
        sensors_.push_back({sensor, Drift(sensor, motion), silence});
    }
}

bool Line::Station::silentNow() const
{
    // Counted from 1 before the first request, so a silence from the start
    // keeps it off 250 as well.
    const unsigned n = std::max(asked, 1u);
    return silence && n >= silence->from && (silence->to == 0 || n <= silence->to);
}

Line::Answer Line::handle(const Bytes &request, unsigned rate, bool anyRate, const Faults &faults)
{
    Answer answer;
    for (Station &s : sensors_) {
        if (!anyRate && rate != s.sensor.reg(BaudRate))
            continue;
        answer.heard = true;
        if (request[0] == s.sensor.address())
            ++s.asked;
        if (s.silentNow())
            continue;
        answer.reply = collide(answer.reply, respond(s.sensor, faults, request));
    }
    return answer;
}

void Line::drift(unsigned second)
{
    for (Station &s : sensors_)
        s.drift.apply(s.sensor, second);
}

} // namespace sim
