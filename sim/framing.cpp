#include "framing.h"

#include <array>

namespace sim {

namespace {

// The remainder of each byte value, so the CRC takes one step a byte. The
// simulator keeps its own CRC, apart from the tool's, so that one slip cannot
// pass both sides of the line.
constexpr std::array<std::uint16_t, 256> remainderTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned value = 0; value < table.size(); ++value) {
        unsigned r = value;
        for (int shift = 0; shift < 8; ++shift)
            r = (r >> 1) ^ ((r & 1u) * 0xA001u);
        table[value] = static_cast<std::uint16_t>(r);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Remainders = remainderTable();

} // namespace

std::uint16_t crc16(const std::uint8_t *data, std::size_t len)
{
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t *end = data + len; data != end; ++data)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ Remainders[(crc ^ *data) & 0xFFu]);
    return crc;
}

void appendCrc(Bytes &frame)
{
    const std::uint16_t crc = crc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool crcValid(const std::uint8_t *frame, std::size_t len)
{
    if (len < 3)
        return false;
    const std::uint16_t crc = crc16(frame, len - 2);
    return frame[len - 2] == (crc & 0xFF) && frame[len - 1] == (crc >> 8);
}

std::size_t completeRequestLength(const Bytes &buf)
{
    if (buf.size() < 8)
        return 0;
    // A multiple write: address, function, start (2), quantity (2), byte count, data, CRC.
    if ((buf[1] == 15 || buf[1] == 16) && !crcValid(buf.data(), 8)) {
        const std::size_t len = 9u + buf[6];
        return buf.size() >= len && crcValid(buf.data(), len) ? len : 0;
    }
    return crcValid(buf.data(), 8) ? 8 : 0;
}

Bytes exceptionReply(std::uint8_t address, std::uint8_t function, std::uint8_t code)
{
    Bytes reply{address, static_cast<std::uint8_t>(function | 0x80), code};
    appendCrc(reply);
    return reply;
}

} // namespace sim
