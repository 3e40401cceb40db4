#include "reply.h"

#include "crc16.h"
#include "number.h"

namespace modbus {

std::string replyText(const std::uint8_t *b, std::size_t n)
{
    std::string out;
    out.reserve(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += ' ';
        out += formatHex(b[i]);
    }
    return out;
}

long fieldOffset(std::string_view startText)
{
    const auto v = parseNumber(startText);
    if (!v)
        return 0;
    // Clamped so a huge entry cannot overflow; anything this far out names no field.
    const double s = roundDown(*v);
    const long whole = s > 1e6 ? 1000000L : s < -1e6 ? -1000000L : static_cast<long>(s);
    return whole == 0 ? 0 : (whole - 1) * 2;
}

std::vector<FieldWrite> decodeDataReply(const std::uint8_t *b, std::size_t n,
                                        std::string_view startText)
{
    std::vector<FieldWrite> writes;
    if (n < 3)
        return writes;
    const long m = fieldOffset(startText);
    const std::size_t c = b[2];
    int k = 0;
    for (std::size_t p = 3; p <= c + 1 && p + 1 < n; p += 2, ++k) {
        long w = b[p] * 256 + b[p + 1];
        if (w == 0xFFFF)
            w = 0;
        const long f = m + k;
        if (f == 0) {
            if (w > 20000)
                w -= 65536;
            writes.push_back({0, false, formatHundredths(w)});
        } else if (f >= 1 && f <= 3) {
            if (w > 32768)
                w -= 65536;
            writes.push_back({static_cast<int>(f), false, formatHundredths(w)});
        } else if (f == 4) {
            writes.push_back({4, false, std::to_string(w)});
        }
        writes.push_back({k, true, {}});
    }
    return writes;
}

std::optional<std::uint8_t> addressReply(const std::uint8_t *b, std::size_t n, int mode)
{
    const std::size_t index = mode == 5 ? 3 : 0;
    if ((mode != 5 && mode != 6) || n <= index)
        return std::nullopt;
    return b[index];
}

bool isSoundDataReply(const std::uint8_t *b, std::size_t n)
{
    if (n < 5 || (b[1] & 0x80))
        return false;
    const std::size_t body = 3 + std::size_t(b[2]);
    if (n < body + 2)
        return false;
    const std::uint16_t crc = crc16(b, body);
    return b[body] == (crc & 0xFF) && b[body + 1] == (crc >> 8);
}

bool isExpectedAddressReply(const std::uint8_t *b, std::size_t n, const Frame &request)
{
    if (request[1] == 3)
        return n >= 3 && b[1] == 3 && b[2] == 2;
    if (n < 6)
        return false;
    for (std::size_t i = 1; i <= 5; ++i)
        if (b[i] != request[i])
            return false;
    return true;
}

} // namespace modbus
