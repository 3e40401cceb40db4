#include "awaited_reply.h"

#include "crc16.h"
#include "ht7250.h"

namespace modbus {

namespace {

constexpr std::uint8_t WriteSingle = 6;
constexpr std::size_t EchoLength = 8; // the request's bytes 0-5 and a CRC
constexpr std::size_t ExceptionLength = 5; // address, function | 0x80, code, CRC

bool soundCrc(const std::uint8_t *b, std::size_t n)
{
    if (n < 3)
        return false;
    const std::uint16_t crc = crc16(b, n - 2);
    return b[n - 2] == (crc & 0xFF) && b[n - 1] == (crc >> 8);
}

bool stationMatches(const AwaitedReply &a, std::uint8_t station)
{
    return a.anyStation || station == a.station;
}

// The first n bytes agree with the awaited reply's header, as far as they go.
bool headerMatches(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    if (n > 0 && !stationMatches(a, b[0]))
        return false;
    if (n > 1 && b[1] != a.function)
        return false;
    if (a.echo) {
        for (std::size_t i = 1; i < n && i <= 5; ++i)
            if (b[i] != a.request[i])
                return false;
        return true;
    }
    return n < 3 || b[2] == 2 * a.registers;
}

} // namespace

std::size_t AwaitedReply::length() const
{
    return echo ? EchoLength : std::size_t(readReplyLength(registers));
}

AwaitedReply awaitedReply(const Frame &request)
{
    AwaitedReply a;
    a.anyStation = request[0] == ht7250::ServiceStation;
    a.station = request[0];
    a.function = request[1];
    a.echo = request[1] == WriteSingle;
    a.request = request;
    a.registers = a.echo ? 0 : request[5];
    return a;
}

bool isAwaitedReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    return n == a.length() && headerMatches(a, b, n) && soundCrc(b, n);
}

std::optional<std::size_t> findAwaitedReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    const std::size_t len = a.length();
    // Every offset, not frame by frame: a partial frame in front has no
    // length to step over.
    for (std::size_t i = 0; i + len <= n; ++i)
        if (isAwaitedReply(a, b + i, len))
            return i;
    return std::nullopt;
}

std::optional<std::size_t> awaitedMissing(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    const std::size_t len = a.length();
    // The longest tail first, so the reply begun earliest is the one waited for.
    for (std::size_t tail = n < len ? n : len - 1; tail > 0; --tail)
        if (headerMatches(a, b + n - tail, tail))
            return len - tail;
    return std::nullopt;
}

std::optional<std::uint8_t> awaitedException(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    if (n != ExceptionLength || !stationMatches(a, b[0]) || b[1] != (a.function | 0x80) || !soundCrc(b, n))
        return std::nullopt;
    return b[2];
}

bool awaitedBegun(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    for (std::size_t at = 0; at < n; ++at)
        if (awaitedMissing(a, b + at, n - at))
            return true;
    return false;
}

Judgement judgeReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n)
{
    Judgement j;
    if (const auto at = findAwaitedReply(a, b, n)) {
        j.kind = Judgement::Reply;
        j.at = *at;
    } else if (const auto code = awaitedException(a, b, n)) {
        j.kind = Judgement::Exception;
        j.code = *code;
    } else if (n == 0) {
        j.kind = Judgement::Nothing;
    } else {
        const std::size_t len = a.length();
        // The whole length came with the awaited reply's start: only the CRC
        // is wrong. Or what came is the awaited reply's start, cut short.
        bool framed = false;
        for (std::size_t at = 0; !framed && at + len <= n; ++at)
            framed = awaitedMissing(a, b + at, len - 1) == std::size_t(1);
        if (framed)
            j.kind = Judgement::BadCrc;
        else if (n < len && awaitedMissing(a, b, n) == len - n)
            j.kind = Judgement::ShortReply;
        else
            j.kind = Judgement::NoSoundFrame;
    }
    return j;
}

} // namespace modbus
