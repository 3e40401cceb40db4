#include "sensor.h"

#include <algorithm>

namespace sim {

namespace {

std::uint16_t word(const Bytes &frame, std::size_t at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

bool offsetInRange(std::uint16_t value)
{
    const auto v = static_cast<std::int16_t>(value);
    return v >= -1000 && v <= 1000; // ±10.00
}

bool baudSupported(std::uint16_t value)
{
    return value == 2400 || value == 4800 || value == 9600 || value == 19200;
}

std::uint16_t clamped(std::int32_t v, std::int32_t min, std::int32_t max)
{
    return static_cast<std::uint16_t>(std::clamp(v, min, max));
}

} // namespace

Sensor::Sensor(std::uint8_t address, const RegisterFile &registers)
    : address_(address), regs_(registers)
{
}

std::uint16_t Sensor::reg(std::size_t index) const
{
    // The offsets correct the measurement the sensor reports; a sum beyond
    // the register stops at its end instead of wrapping round.
    const auto offset = [&](Register r) { return static_cast<std::int16_t>(regs_[r]); };
    switch (index) {
    case Temperature:
        return clamped(static_cast<std::int16_t>(regs_[Temperature]) + offset(TempOffset), -32768, 32767);
    case Humidity:
        return clamped(regs_[Humidity] + offset(HumOffset), 0, 65535);
    default:
        return regs_[index];
    }
}

bool Sensor::listensTo(std::uint8_t station) const
{
    return station == address_ || station == ServiceAddress || station == BroadcastAddress;
}

Bytes Sensor::handle(const Bytes &request)
{
    if (request.size() < 8 || !listensTo(request[0]))
        return {};
    const bool broadcast = request[0] == BroadcastAddress;
    // Replies carry the address we had when the request came, even to 250
    // and even when the request changes it.
    const std::uint8_t own = address_;
    const std::uint8_t function = request[1];
    auto refuse = [&](std::uint8_t code) {
        return broadcast ? Bytes{} : exceptionReply(own, function, code);
    };

    if (request.size() != 8 || (function != 3 && function != 6))
        return refuse(IllegalFunction);

    const std::uint16_t start = word(request, 2);
    const std::uint16_t value = word(request, 4);

    if (function == 3) {
        if (broadcast)
            return {};
        if (value < 1 || value > RegisterCount || start + value > RegisterCount)
            return refuse(IllegalDataAddress);
        Bytes reply{own, function, static_cast<std::uint8_t>(2 * value)};
        for (std::size_t i = start; i < start + value; ++i) {
            const std::uint16_t v = reg(i);
            reply.push_back(static_cast<std::uint8_t>(v >> 8));
            reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
        appendCrc(reply);
        return reply;
    }

    if (const std::uint8_t code = write(start, value))
        return refuse(code);
    if (broadcast)
        return {};
    Bytes echo(request.begin(), request.begin() + 6);
    echo[0] = own;
    appendCrc(echo);
    return echo;
}

std::uint8_t Sensor::write(std::uint16_t address, std::uint16_t value)
{
    switch (address) {
    case 0x0A00:
    case 0x0A02:
        if (!offsetInRange(value))
            return IllegalDataValue;
        regs_[address == 0x0A00 ? TempOffset : HumOffset] = value;
        return 0;
    case 0x0A04:
        if (!baudSupported(value))
            return IllegalDataValue;
        regs_[BaudRate] = value;
        return 0;
    case 0x0B00:
        if (value < 1 || value > 250)
            return IllegalDataValue;
        address_ = static_cast<std::uint8_t>(value);
        return 0;
    default:
        return IllegalDataAddress;
    }
}

} // namespace sim
