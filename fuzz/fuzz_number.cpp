// The numeric test and the number conversions every input check relies on,
// and the "#0.00" rendering of decoded values. Input: a field's text.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <type_traits>

#include "input_number.h"
#include "reply.h"
#include "fuzz_check.h"

namespace {
// The grammar as the tool states it, written another way. libstdc++'s regex
// recurses per character, so only short texts go through it.
bool grammarSays(const std::string &s)
{
    static const std::regex decimal(R"([ \t]*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t]*)");
    return std::regex_match(s, decimal);
}

std::string trimmed(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The C library's own conversion, correctly rounded in glibc, as the
// reference: the tool parses with std::from_chars and works out the side of
// an out-of-range value itself. The fuzzer runs in the C locale.
template <typename T>
void compareWithStrtod(const std::string &text, T parsed)
{
    const std::string s = trimmed(text);
    char *end = nullptr;
    T expected{};
    if constexpr (std::is_same_v<T, float>)
        expected = std::strtof(s.c_str(), &end);
    else
        expected = std::strtod(s.c_str(), &end);
    CHECK(end == s.c_str() + s.size());
    CHECK(parsed == expected && std::signbit(parsed) == std::signbit(expected));
}

void checkRounding(double v)
{
    const double down = input::roundDown(v);
    const double even = input::roundHalfEven(v);
    if (!std::isfinite(v)) {
        CHECK(!input::wholeInRange(down, -1000000, 1000000));
        return;
    }
    // In doubles, v - down may round to 1 and down + 1 to down.
    CHECK(down <= v && down == std::trunc(down) && (down == v || down + 1 > v));
    CHECK(even == std::trunc(even) && std::fabs(even - v) <= 0.5);
    if (std::fabs(even - v) == 0.5)
        CHECK(std::fmod(even, 2.0) == 0);
    const auto in = input::wholeInRange(down, 0, 255);
    CHECK(in.has_value() == (down >= 0 && down <= 255));
    if (in)
        CHECK(double(*in) == down);
}

void checkHundredths(long h)
{
    const std::string t = modbus::formatHundredths(h); // the decoding's "#0.00"
    char expected[64];
    const unsigned long a = h < 0 ? 0ul - static_cast<unsigned long>(h) : static_cast<unsigned long>(h);
    std::snprintf(expected, sizeof expected, "%s%lu.%02lu", h < 0 ? "-" : "", a / 100, a % 100);
    CHECK(t == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const bool numeric = input::isNumeric(text);
    if (size <= 200)
        CHECK(numeric == grammarSays(text));

    const auto d = input::parseNumber(text);
    const auto f = input::parseSingle(text);
    CHECK(d.has_value() == numeric && f.has_value() == numeric);
    if (numeric) {
        compareWithStrtod(text, *d);
        compareWithStrtod(text, *f);
        checkRounding(*d);
        checkRounding(double(*f));
    }
    if (size >= sizeof(long)) {
        long h;
        std::memcpy(&h, data, sizeof h);
        checkHundredths(h);
    }
    return 0;
}
