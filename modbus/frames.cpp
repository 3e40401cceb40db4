#include "frames.h"

namespace modbus {

Frame readRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                  std::uint8_t count)
{
    return {station, function, 0, start, 0, count, 0, 0};
}

Frame parameterWriteRequest(int n, std::uint16_t value)
{
    return {ServiceStation, 6, 0x0A, static_cast<std::uint8_t>(2 * n),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF), 0, 0};
}

Frame addressReadRequest() { return {ServiceStation, 3, 0, 0, 0, 1, 0, 0}; }

Frame addressChangeRequest(std::uint8_t oldAddress, std::uint8_t newAddress)
{
    return {oldAddress, 6, 0x0B, 0, 0, newAddress, 0, 0};
}

} // namespace modbus
