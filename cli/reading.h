#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "frames.h"
#include "ht7250.h"

namespace cli {

// The registers a read takes: those the register table names, from 0.
constexpr int ReadingRegisters = ht7250::NamedRegisters;

// A read's registers, typed: each word as it came and the value its
// register's scale and sign rule give it.
struct Reading {
    bool valid = false; // false for a read that failed: no values
    std::array<std::uint16_t, ReadingRegisters> words{};
    // In units of 1 / scale: hundredths for the scaled registers.
    std::array<long, ReadingRegisters> values{};

    double number(int row) const { return double(values[std::size_t(row)]) / double(ht7250::Registers[row].scale); }
    // As the window shows it: "25.34", "-1.00", "9600"; empty when not valid.
    QString text(int row) const;
    void appendText(std::string &out, int row) const;
};

modbus::Frame readingRequest(std::uint8_t station);

// A sound reply to readingRequest(), decoded by the window's rules.
Reading readingFrom(const QByteArray &reply);

// The address a sound reply to the address read through 250 gives, or
// nothing where it names one no sensor can have (0, or above 250): two
// sensors answering at once can leave a sound frame for address 0 on the
// line, each bit the AND of theirs.
std::optional<std::uint8_t> sensorAddress(const QByteArray &reply);

// "25.34 ℃, 55.30 %Rh, offsets 0.00 ℃ and 0.00 %Rh, baud rate 9600"
QString readingText(const Reading &r);
// The same, in UTF-8 at the end of `out`.
void appendReadingText(std::string &out, const Reading &r);

} // namespace cli
