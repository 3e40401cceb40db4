#pragma once
#include <optional>
#include <string_view>

// The rules every input field of the window follows.
namespace input {

// The numeric test of every input check: optional blanks (space or tab)
// around an optional sign, digits with an optional point and fraction
// (".5" and "5." count), and an optional exponent ("1.5E2"). Nothing else:
// no "nan", "inf", hex, thousands separators or full-width digits.
bool isNumeric(std::string_view text);

// The value of a text that passes isNumeric, independent of the C locale.
// Too large for a double gives +/-infinity, so callers range-check the
// double before any conversion to an integer type.
std::optional<double> parseNumber(std::string_view text);

// The same text read straight into single precision (one rounding, not two
// through a double); +/-infinity beyond float's range.
std::optional<float> parseSingle(std::string_view text);

// Greatest whole number not above v.
double roundDown(double v);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);

// A whole value converted to int only when it lies in [lo, hi].
std::optional<int> wholeInRange(double whole, int lo, int hi);

} // namespace input
