#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS of len bytes: start 0xFFFF, reflected polynomial 0xA001.
std::uint16_t crc16(const std::uint8_t *data, std::size_t len);

// Appends the CRC-16/MODBUS of the bytes so far, low byte first.
void appendCrc(Bytes &frame);

// True when the last two bytes are the CRC of the ones before them.
bool crcValid(const std::uint8_t *frame, std::size_t len);

// Length of the valid request at the start of buf, or 0 while there is none
// (yet). Requests are eight bytes, except the multiple writes (functions 15
// and 16), which carry a byte count at offset 6.
std::size_t completeRequestLength(const Bytes &buf);

// address, function | 0x80, code, CRC
Bytes exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code);

} // namespace sim
