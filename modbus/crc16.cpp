#include "crc16.h"

namespace modbus {

std::uint16_t crc16(const std::uint8_t *data, std::size_t len)
{
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < len; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001u)
                             : static_cast<std::uint16_t>(reg >> 1);
    }
    return reg;
}

std::string formatHex(std::uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[b >> 4], digits[b & 0x0F]};
}

} // namespace modbus
