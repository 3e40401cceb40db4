#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace modbus {

// One request on the line: bytes 0-5 the request, 6-7 its CRC, low byte first.
using Frame = std::array<std::uint8_t, 8>;

// The request layouts; bytes 6 and 7 are left 0 for the CRC.
Frame readRequest(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                  std::uint8_t count);
// 设置 n (0 to ht7250::ParameterButtons - 1) writes its register's value.
Frame parameterWriteRequest(int n, std::uint16_t value);
Frame addressReadRequest();
Frame addressChangeRequest(std::uint8_t oldAddress, std::uint8_t newAddress);

// The frame with its CRC-16 in bytes 6 and 7, low byte first.
Frame withCrc(Frame frame);

// Address, function, byte count, two bytes a register, CRC.
constexpr int readReplyLength(int count) { return 2 * count + 5; }
// The other three requests: their replies are 7 or 8 bytes, and the event
// comes once the first 6 are in.
constexpr int ServiceReplyThreshold = 6;

// The request text: a blank after every byte, "01 03 00 00 00 05 85 C9 ".
std::string requestText(const Frame &frame);

} // namespace modbus
