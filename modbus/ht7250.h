#pragma once
#include <array>
#include <cstdint>
#include <limits>

// What the tool knows of the HT7250K/J sensor, in one place: the register
// layout of a read, scaling and sign rules, the write addresses, the ranges
// it accepts, and the replies a request awaits. A second model or another
// rate is an edit here.
namespace ht7250 {

// Holding registers from 0, as a read returns them; a register's position
// plus the start offset names its value field.
enum Field : int {
    Temperature = 0, // hundredths of ℃
    Humidity = 1,    // hundredths of %Rh
    TempOffset = 2,  // hundredths, signed
    HumOffset = 3,   // hundredths, signed
    BaudRate = 4,    // plain number
    FieldCount = 8,  // 5 to 7: rows the window keeps hidden
};

// The scaled fields hold hundredths.
constexpr long Scale = 100;
// A word above its field's limit is negative (two's complement). The
// temperature turns at 20000 (-455.35 for 20001), the other signed fields
// only above 32768.
constexpr long TemperatureSignAbove = 20000;
constexpr long SignedSignAbove = 32768;
// A register the sensor has no reading for; shown as 0.
constexpr std::uint16_t NoReading = 0xFFFF;

// Every sensor answers here, with its own address in the reply.
constexpr std::uint8_t ServiceStation = 250;
// Modbus's broadcast: every slave takes it and none answers.
constexpr std::uint8_t BroadcastStation = 0;
// 设置 n writes register 0x0A00 + 2n; the address change writes 0x0B00.
constexpr std::uint8_t ParameterRegisterHigh = 0x0A;
constexpr std::uint8_t AddressRegisterHigh = 0x0B;
constexpr int ParameterButtons = 6;

constexpr int MinRegisters = 1;
constexpr int MaxRegisters = 8;
constexpr float OffsetLimit = 10.0f; // the calibration offsets: -10 to 10
constexpr int MinAddress = 1;
constexpr int MaxAddress = 250;

// The line rates the sensor speaks, slowest first; the rate list and the
// baud-rate check both come from here.
constexpr std::array<int, 4> Rates{2400, 4800, 9600, 19200};
constexpr int DefaultRate = 9600;

// The window keeps the rate in a 16-bit integer and writes it into the
// settings text: a rate above 32767 would turn negative there.
constexpr bool ratesFit16Bits()
{
    for (int rate : Rates)
        if (rate <= 0 || rate > std::numeric_limits<std::int16_t>::max())
            return false;
    return true;
}
static_assert(ratesFit16Bits(), "a line rate does not fit the window's 16-bit rate");

// The reply a request awaits, as the window's ReplyMode holds it.
namespace reply {
constexpr std::int16_t None = 0;          // nothing sent yet
constexpr std::int16_t Data = 1;          // a register read
constexpr std::int16_t AddressChange = 5; // its echo; the new address in byte 3
constexpr std::int16_t Address = 6;       // address read or parameter write; byte 0
} // namespace reply

} // namespace ht7250
