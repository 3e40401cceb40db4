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

std::string formatHundredths(long hundredths)
{
    const bool negative = hundredths < 0;
    const unsigned long a = negative ? 0ul - static_cast<unsigned long>(hundredths)
                                     : static_cast<unsigned long>(hundredths);
    std::string out = negative ? "-" : "";
    out += std::to_string(a / 100);
    out += '.';
    out += static_cast<char>('0' + (a % 100) / 10);
    out += static_cast<char>('0' + a % 10);
    return out;
}

std::vector<FieldWrite> decodeDataReply(const std::uint8_t *b, std::size_t n, long m)
{
    std::vector<FieldWrite> writes;
    if (n < 3)
        return writes;
    const std::size_t c = b[2];
    int k = 0;
    for (std::size_t p = 3; p <= c + 1 && p + 1 < n; p += 2, ++k) {
        long w = b[p] * 256 + b[p + 1];
        if (w == ht7250::NoReading)
            w = 0;
        const long f = m + k;
        if (f == ht7250::Temperature) {
            if (w > ht7250::TemperatureSignAbove)
                w -= 65536;
            writes.push_back({ht7250::Temperature, false, formatHundredths(w)});
        } else if (f >= ht7250::Humidity && f <= ht7250::HumOffset) {
            if (w > ht7250::SignedSignAbove)
                w -= 65536;
            writes.push_back({static_cast<int>(f), false, formatHundredths(w)});
        } else if (f == ht7250::BaudRate) {
            writes.push_back({ht7250::BaudRate, false, std::to_string(w)});
        }
        writes.push_back({k, true, {}});
    }
    return writes;
}

std::optional<std::uint8_t> addressReply(const std::uint8_t *b, std::size_t n, int mode)
{
    const std::size_t index = mode == ht7250::reply::AddressChange ? 3 : 0;
    if ((mode != ht7250::reply::AddressChange && mode != ht7250::reply::Address) || n <= index)
        return std::nullopt;
    return b[index];
}

} // namespace modbus
