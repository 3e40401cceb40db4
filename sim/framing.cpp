#include "framing.h"

#include "crc16.h"

namespace sim {

void appendCrc(Bytes &frame)
{
    const std::uint16_t crc = modbus::crc16(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

bool crcValid(const std::uint8_t *frame, std::size_t len)
{
    if (len < 3)
        return false;
    const std::uint16_t crc = modbus::crc16(frame, len - 2);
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
