#include "frames.h"

#include "crc16.h"
#include "ht7250.h"

namespace modbus {

Frame readRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                  std::uint8_t count)
{
    return {station, function, 0, start, 0, count, 0, 0};
}

Frame parameterWriteRequest(int n, std::uint16_t value)
{
    const int reg = ht7250::writtenBy(n).writeRegister;
    return {ht7250::ServiceStation, 6, static_cast<std::uint8_t>(reg >> 8), static_cast<std::uint8_t>(reg & 0xFF),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF), 0, 0};
}

Frame addressReadRequest() { return {ht7250::ServiceStation, 3, 0, 0, 0, 1, 0, 0}; }

Frame addressChangeRequest(std::uint8_t oldAddress, std::uint8_t newAddress)
{
    return {oldAddress, 6, ht7250::AddressRegister >> 8, ht7250::AddressRegister & 0xFF, 0, newAddress, 0, 0};
}

Frame withCrc(Frame frame)
{
    const std::uint16_t crc = crc16(frame.data(), 6);
    frame[6] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[7] = static_cast<std::uint8_t>(crc >> 8);
    return frame;
}

std::string requestText(const Frame &frame)
{
    std::string text;
    text.reserve(3 * frame.size());
    for (std::uint8_t b : frame)
        text += formatHex(b) + ' ';
    return text;
}

} // namespace modbus
