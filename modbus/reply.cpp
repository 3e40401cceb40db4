#include "reply.h"

#include <cmath>

#include "crc16.h"
#include "ht7250.h"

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

long fieldOffset(std::optional<double> start)
{
    if (!start)
        return 0;
    // Clamped so a huge entry cannot overflow; anything this far out names no field.
    const double s = std::floor(*start);
    const long whole = s > 1e6 ? 1000000L : s < -1e6 ? -1000000L : static_cast<long>(s);
    return whole == 0 ? 0 : (whole - 1) * 2;
}

void appendScaled(std::string &out, long value, long scale)
{
    const bool negative = value < 0;
    const unsigned long a = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    const unsigned long unit = static_cast<unsigned long>(scale > 0 ? scale : 1);
    if (negative)
        out += '-';
    out += std::to_string(a / unit);
    if (unit == 1)
        return;
    out += '.';
    for (unsigned long digit = unit / 10, rest = a % unit; digit > 0; digit /= 10) {
        out += static_cast<char>('0' + rest / digit);
        rest %= digit;
    }
}

std::string formatScaled(long value, long scale)
{
    std::string out;
    appendScaled(out, value, scale);
    return out;
}

std::vector<RegisterValue> decodeData(const std::uint8_t *b, std::size_t n, long m)
{
    std::vector<RegisterValue> values;
    if (n < 3)
        return values;
    const std::size_t c = b[2];
    int k = 0;
    for (std::size_t p = 3; p <= c + 1 && p + 1 < n; p += 2, ++k) {
        RegisterValue v;
        v.position = k;
        v.row = m + k;
        v.word = static_cast<std::uint16_t>(b[p] << 8 | b[p + 1]);
        if (v.row >= 0 && v.row < ht7250::FieldCount) {
            v.reg = &ht7250::Registers[v.row];
            v.scaled = ht7250::scaledValue(*v.reg, v.word);
        } else {
            v.scaled = v.word == ht7250::NoReading ? 0 : v.word;
        }
        values.push_back(v);
    }
    return values;
}

std::optional<std::uint8_t> addressReply(const std::uint8_t *b, std::size_t n, int mode)
{
    const std::size_t index = mode == ht7250::reply::AddressChange ? 3 : 0;
    if ((mode != ht7250::reply::AddressChange && mode != ht7250::reply::Address) || n <= index)
        return std::nullopt;
    return b[index];
}

} // namespace modbus
