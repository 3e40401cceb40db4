#pragma once
#include <array>
#include <cstdint>

namespace modbus {

// One request on the line: bytes 0-5 the request, 6-7 its CRC, low byte first.
using Frame = std::array<std::uint8_t, 8>;

constexpr std::uint8_t ServiceStation = 250; // answers whatever the sensor's own address

// The request layouts; bytes 6 and 7 are left 0 for the CRC.
Frame readRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                  std::uint8_t count);
// Button n writes register 0x0A00 + 2n.
Frame parameterWriteRequest(int n, std::uint16_t value);
Frame addressReadRequest();
Frame addressChangeRequest(std::uint8_t oldAddress, std::uint8_t newAddress);

// Address, function, byte count, two bytes a register, CRC.
constexpr int readReplyLength(int count) { return 2 * count + 5; }

} // namespace modbus
