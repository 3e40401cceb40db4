#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frames.h"

namespace modbus {

// A blank before every byte: " 01 03 0A".
std::string replyText(const std::uint8_t *b, std::size_t n);

// Register 0 of a reply goes to this value field: from the start register
// as entered when the reply is decoded, or nothing when that is no number.
long fieldOffset(std::optional<double> start);

// "#0.00" of hundredths / 100, exact: 2534 -> "25.34", -536 -> "-5.36".
std::string formatHundredths(long hundredths);

// One write into the value fields: a text, or the black text colour.
struct FieldWrite {
    int field;
    bool black; // true: set the colour, text unused
    std::string text;
    bool operator==(const FieldWrite &o) const
    {
        return field == o.field && black == o.black && text == o.text;
    }
};

// The texts and colours a data reply gives, in the order they are applied.
// Only registers whose two bytes were both received are decoded.
std::vector<FieldWrite> decodeDataReply(const std::uint8_t *b, std::size_t n, long offset);

// The address a reply carries: byte 0 in mode 6, byte 3 in mode 5.
std::optional<std::uint8_t> addressReply(const std::uint8_t *b, std::size_t n, int mode);

} // namespace modbus
