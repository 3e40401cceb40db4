#include "input_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace input {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Where the first significant digit of a numeric text (no sign) stands:
// 1 for "5", 0 for ".5", -2 for "0.005", 3 for "1.5E2"; saturates far out.
long long leadingPosition(std::string_view s)
{
    std::size_t i = 0;
    long long intDigits = 0, zerosAfterPoint = 0;
    bool significant = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        significant = significant || s[i] != '0';
        if (significant && intDigits < 1000000000)
            ++intDigits;
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i) {
            if (!significant && s[i] == '0' && zerosAfterPoint < 1000000000)
                ++zerosAfterPoint;
            else
                significant = true;
        }
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        for (; i < s.size() && exponent < 1000000000; ++i)
            exponent = exponent * 10 + (s[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return (intDigits > 0 ? intDigits : -zerosAfterPoint) + exponent;
}

// std::from_chars is exact (one rounding straight to T) and ignores the
// locale, where the C runtime's strtof/strtod would follow a decimal comma
// and MinGW's lacks a locale-taking strtof. Out of range it leaves the value
// alone, so the magnitude's side is worked out here: infinity or zero, as
// strtod gives them.
template <typename T>
T parseAs(std::string_view text)
{
    std::string_view s = trimmed(text);
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        s.remove_prefix(1); // from_chars takes no '+'
    T value{};
    if (std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc::result_out_of_range)
        value = leadingPosition(s) > 0 ? std::numeric_limits<T>::infinity() : T(0);
    return negative ? -value : value;
}

} // namespace

bool isNumeric(std::string_view text)
{
    std::string_view s = trimmed(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == s.size();
}

std::optional<double> parseNumber(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    return parseAs<double>(text);
}

std::optional<float> parseSingle(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    return parseAs<float>(text);
}

double roundDown(double v) { return std::floor(v); }

double roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return v;
    const double down = std::floor(v);
    const double frac = v - down; // exact: v and floor(v) share their exponent range
    if (frac > 0.5)
        return down + 1;
    if (frac < 0.5)
        return down;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::optional<int> wholeInRange(double whole, int lo, int hi)
{
    if (!(whole >= lo && whole <= hi)) // also false for NaN
        return std::nullopt;
    return static_cast<int>(whole);
}

} // namespace input
