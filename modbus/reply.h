#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frames.h"
#include "ht7250.h"

namespace modbus {

// A blank before every byte: " 01 03 0A".
std::string replyText(const std::uint8_t *b, std::size_t n);

// Register 0 of a reply goes to this value field: from the start register
// as entered when the reply is decoded, or nothing when that is no number.
long fieldOffset(std::optional<double> start);

// A value in units of 1 / scale as the window shows it: "#0.00" for
// hundredths (2534 -> "25.34", -536 -> "-5.36"), the digits for a plain
// number; exact.
std::string formatScaled(long value, long scale);
void appendScaled(std::string &out, long value, long scale);
inline std::string formatHundredths(long hundredths) { return formatScaled(hundredths, 100); }

// One register of a data reply, decoded by the rule of the row it fills.
struct RegisterValue {
    int position = 0;       // k, from 0 in the reply: its row takes the text colour
    long row = 0;           // offset + k: the value row it is for
    std::uint16_t word = 0; // as it came
    long scaled = 0;        // in units of 1 / scale: 0xFFFF as 0, then the row's sign rule
    const ht7250::Register *reg = nullptr; // the row's register; none past the window's rows
    // The decoding writes its text into the row.
    bool written() const { return reg && reg->shown; }
    double number() const { return reg ? double(scaled) / double(reg->scale) : double(scaled); }
    std::string text() const { return formatScaled(scaled, reg ? reg->scale : 1); }
};

// The registers of a data reply in order, every one whose two bytes were
// both received, up to its byte count.
std::vector<RegisterValue> decodeData(const std::uint8_t *b, std::size_t n, long offset);

// The address a reply carries: byte 0 in mode 6, byte 3 in mode 5.
std::optional<std::uint8_t> addressReply(const std::uint8_t *b, std::size_t n, int mode);

} // namespace modbus
