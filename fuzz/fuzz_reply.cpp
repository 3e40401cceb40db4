// Reply decoding as receive handling drives it: the bytes of one receive
// event, the start-register text and the reply mode in, the registers out;
// and the awaited-reply rule against a reference written out here.
// Input: byte 0 the mode (low three bits: 0 none, 1 data, 5 change, 6 read),
// byte 1 the length of the start text that follows, then the reply bytes.
// The start text's first six bytes are also the request whose reply is awaited.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "awaited_reply.h"
#include "input_number.h"
#include "reply.h"
#include "fuzz_check.h"

namespace {
// Bitwise CRC-16/MODBUS, apart from the table the tool may use.
std::uint16_t referenceCrc(const std::uint8_t *b, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

// "#0.00" of a value in [lo, hi] hundredths, read back.
void checkHundredths(const std::string &text, long lo, long hi)
{
    std::string_view t = text;
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    CHECK(t.size() >= 4 && t[t.size() - 3] == '.');
    long value = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i == t.size() - 3)
            continue;
        CHECK(t[i] >= '0' && t[i] <= '9');
        value = value * 10 + (t[i] - '0');
    }
    CHECK(t.size() == 4 || t[0] != '0'); // no leading zero before the point
    if (negative) {
        CHECK(value != 0);
        value = -value;
    }
    CHECK(value >= lo && value <= hi);
}

void checkDataReply(const std::uint8_t *b, std::size_t n, std::string_view start)
{
    // The start text as the window reads it.
    const long m = modbus::fieldOffset(input::parseNumber(start));
    const auto values = modbus::decodeData(b, n, m);

    // Registers whose two bytes both came, up to floor(count / 2).
    const std::size_t registers =
        n < 3 ? 0 : std::min<std::size_t>(b[2] / 2, (n - 3) / 2);
    CHECK(values.size() == registers);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const modbus::RegisterValue &v = values[k];
        CHECK(v.position == int(k));
        CHECK(v.row == m + long(k));
        const std::size_t p = 3 + 2 * k;
        CHECK(v.word == b[p] * 256 + b[p + 1]);
        // Only rows 0 to 4 get a text.
        CHECK(v.written() == (v.row >= 0 && v.row <= 4));
        if (!v.written())
            continue;
        const long word = v.word == 0xFFFF ? 0 : v.word;
        const std::string text = v.text();
        if (v.row == 0) {
            checkHundredths(text, -45535, 20000);
        } else if (v.row <= 3) {
            checkHundredths(text, -32767, 32768);
        } else {
            CHECK(text == std::to_string(word));
        }
    }
}

// The whole awaited reply at p, as a reader of the Modbus serial-line standard would check it.
bool referenceWhole(const modbus::Frame &request, const std::uint8_t *p, std::size_t len)
{
    if (request[0] != 250 && p[0] != request[0])
        return false;
    if (p[1] != request[1])
        return false;
    if (request[1] == 6) {
        for (std::size_t i = 1; i <= 5; ++i)
            if (p[i] != request[i])
                return false;
    } else if (int(p[2]) != 2 * int(request[5])) {
        return false;
    }
    const std::uint16_t crc = referenceCrc(p, len - 2);
    return p[len - 2] == (crc & 0xFF) && p[len - 1] == (crc >> 8);
}

void checkAwaited(const modbus::Frame &request, const std::uint8_t *b, std::size_t n)
{
    const modbus::AwaitedReply a = modbus::awaitedReply(request);
    const std::size_t len = request[1] == 6 ? 8 : 2 * std::size_t(request[5]) + 5;
    CHECK(a.length() == len);
    CHECK(modbus::isAwaitedReply(a, b, n) == (n == len && referenceWhole(request, b, len)));

    std::optional<std::size_t> first;
    for (std::size_t i = 0; !first && i + len <= n; ++i)
        if (referenceWhole(request, b + i, len))
            first = i;
    CHECK(modbus::findAwaitedReply(a, b, n) == first);

    if (const auto missing = modbus::awaitedMissing(a, b, n)) {
        // A proper start of the reply at the end, never one already whole.
        CHECK(*missing >= 1 && *missing < len && len - *missing <= n);
        const std::uint8_t *tail = b + n - (len - *missing);
        CHECK(request[0] == 250 || tail[0] == request[0]);
    } else if (n > 0) {
        CHECK(request[0] != 250); // any last byte may be the sensor's own address
    }

    const bool exception = n == 5 && (request[0] == 250 || b[0] == request[0])
                           && b[1] == (request[1] | 0x80)
                           && referenceCrc(b, 3) == std::uint16_t(b[3] | b[4] << 8);
    const auto code = modbus::awaitedException(a, b, n);
    CHECK(code.has_value() == exception);
    if (code)
        CHECK(*code == b[2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int modes[8] = {0, 1, 5, 6, 1, 5, 6, 2};
    const int mode = modes[data[0] & 7];
    const std::size_t startLen = std::min<std::size_t>(data[1], size - 2);
    const std::string start(reinterpret_cast<const char *>(data + 2), startLen);
    const std::uint8_t *b = data + 2 + startLen;
    const std::size_t n = size - 2 - startLen;

    const std::string text = modbus::replyText(b, n);
    CHECK(text.size() == 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        static const char hex[] = "0123456789ABCDEF";
        CHECK(text[3 * i] == ' ' && text[3 * i + 1] == hex[b[i] >> 4] && text[3 * i + 2] == hex[b[i] & 15]);
    }

    modbus::Frame request{};
    for (std::size_t i = 0; i < 6 && i < start.size(); ++i)
        request[i] = std::uint8_t(start[i]);
    checkAwaited(request, b, n);

    if (mode == 1) {
        checkDataReply(b, n, start);
    } else {
        const auto address = modbus::addressReply(b, n, mode);
        if (mode == 6 && n >= 1)
            CHECK(address && *address == b[0]);
        else if (mode == 5 && n >= 4)
            CHECK(address && *address == b[3]);
        else
            CHECK(!address);
    }
    return 0;
}
