#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace modbus {

// CRC-16/MODBUS: init 0xFFFF, reflected polynomial 0xA001, no final xor.
// The low-order byte travels first on the line.
std::uint16_t crc16(const std::uint8_t *data, std::size_t len);

// One byte as two uppercase hex digits ("0A", "FF").
std::string formatHex(std::uint8_t b);

} // namespace modbus
