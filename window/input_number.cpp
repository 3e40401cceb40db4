#include "input_number.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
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

// The application's locale may use a decimal comma; parsing must not care.
#ifdef _WIN32
_locale_t cLocale()
{
    static _locale_t c = _create_locale(LC_NUMERIC, "C");
    return c;
}
double strtodC(const char *s) { return _strtod_l(s, nullptr, cLocale()); }
float strtofC(const char *s) { return _strtof_l(s, nullptr, cLocale()); }
#else
locale_t cLocale()
{
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c;
}
double strtodC(const char *s) { return strtod_l(s, nullptr, cLocale()); }
float strtofC(const char *s) { return strtof_l(s, nullptr, cLocale()); }
#endif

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
    const std::string s(trimmed(text));
    return strtodC(s.c_str());
}

std::optional<float> parseSingle(std::string_view text)
{
    if (!isNumeric(text))
        return std::nullopt;
    const std::string s(trimmed(text));
    return strtofC(s.c_str());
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
