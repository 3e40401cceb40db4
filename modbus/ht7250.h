#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

// What the tool knows of the HT7250K/J sensor, in one place: the register
// table, the write addresses, the line rates, the service station and the
// replies a request awaits. A register, a rate or another model is an edit
// here; the decoding, the checks, the window and the companion follow.
namespace ht7250 {

// The window's value rows, txtValue 0 to 7. A reply's register k goes to
// row offset + k (see modbus::fieldOffset).
enum Field : int {
    Temperature = 0,
    Humidity = 1,
    TempOffset = 2,
    HumOffset = 3,
    BaudRate = 4,
    FieldCount = 8, // 5 to 7: rows the window keeps hidden
};

// The line rates the sensor speaks, slowest first; the window's rate list,
// the baud-rate check and its messages, and the companion's --rate and
// find come from here.
constexpr std::array<int, 4> Rates{2400, 4800, 9600, 19200};
constexpr int DefaultRate = 9600;

// The values a write may give a register.
enum class Allowed {
    Any,  // whatever fits the register, 0 to 65535 (negative: two's complement)
    Span, // lowest to highest, both taken
    Rate, // one of Rates
};

// A word above this is negative (two's complement); Unsigned: never.
constexpr long Unsigned = 65535;
constexpr int NotWritten = -1;

// One register as a read returns it, how it shows and how it is written.
struct Register {
    int address;       // holding register, in a read from 0
    Field row;         // the window's value row it fills from start 0
    const char *name;  // the companion's key: JSON, and CSV but for `column`
    const char *column; // its CSV column, where the unit is in the name
    const char *words; // for people, in English
    const char *unit;  // UTF-8; empty for a plain number
    long scale;        // the word holds the value times this: 100 for hundredths
    long signAbove;    // the sign rule: a word above it is negative
    bool shown;        // the decoding writes its text into the row
    int writeRegister; // what 设置 writes (function 6 to 250), or NotWritten
    const char *settingName; // the companion's name for that write (ht7250 set)
    Allowed allowed;
    float lowest, highest; // for Allowed::Span, in the unit
};

// Rows 5 to 7 are the window's hidden ones: no text from a reply, a write
// of the entry as typed.
constexpr Register Registers[FieldCount] = {
    // address, row, name, column, words, unit, scale, signAbove, shown, write, setting, allowed, range
    {0, Temperature, "temperature", "temperature_c", "temperature", "℃", 100, 20000, true,
     NotWritten, nullptr, Allowed::Any, 0, 0},
    {1, Humidity, "humidity", "humidity_rh", "humidity", "%Rh", 100, 32768, true,
     NotWritten, nullptr, Allowed::Any, 0, 0},
    {2, TempOffset, "temp_offset", "temp_offset", "temperature offset", "℃", 100, 32768, true,
     0x0A00, "temp-offset", Allowed::Span, -10, 10},
    {3, HumOffset, "hum_offset", "hum_offset", "humidity offset", "%Rh", 100, 32768, true,
     0x0A02, "hum-offset", Allowed::Span, -10, 10},
    {4, BaudRate, "baud_rate", "baud_rate", "baud rate", "", 1, Unsigned, true,
     0x0A04, "baud", Allowed::Rate, 0, 0},
    {5, Field(5), nullptr, nullptr, nullptr, "", 1, Unsigned, false, 0x0A06, nullptr, Allowed::Any, 0, 0},
    {6, Field(6), nullptr, nullptr, nullptr, "", 1, Unsigned, false, 0x0A08, nullptr, Allowed::Any, 0, 0},
    {7, Field(7), nullptr, nullptr, nullptr, "", 1, Unsigned, false, 0x0A0A, nullptr, Allowed::Any, 0, 0},
};

constexpr const Register &registerAt(Field row) { return Registers[row]; }

// The registers the companion reads and names: from 0, while they have a name.
constexpr int namedRegisters()
{
    int n = 0;
    while (n < FieldCount && Registers[n].name)
        ++n;
    return n;
}
constexpr int NamedRegisters = namedRegisters();

// 设置 n writes the register of row FirstWrittenRow + n.
constexpr int firstWrittenRow()
{
    int row = 0;
    while (row < FieldCount && Registers[row].writeRegister == NotWritten)
        ++row;
    return row;
}
constexpr int FirstWrittenRow = firstWrittenRow();
constexpr int ParameterButtons = FieldCount - FirstWrittenRow;
constexpr int buttonFor(Field field) { return field - FirstWrittenRow; }
constexpr const Register &writtenBy(int button) { return Registers[FirstWrittenRow + button]; }

// A register the sensor has no reading for; read as 0.
constexpr std::uint16_t NoReading = 0xFFFF;

// The value a word stands for in units of 1 / scale (hundredths for the
// scaled rows): 0xFFFF is 0, then the row's sign rule.
constexpr long scaledValue(const Register &r, std::uint16_t word)
{
    const long w = word == NoReading ? 0 : long(word);
    return w > r.signAbove ? w - 65536 : w;
}

// Every sensor answers here, with its own address in the reply.
constexpr std::uint8_t ServiceStation = 250;
// Modbus's broadcast: every slave takes it and none answers.
constexpr std::uint8_t BroadcastStation = 0;
// The address change writes this register at the old address.
constexpr int AddressRegister = 0x0B00;

constexpr int MinRegisters = 1;
constexpr int MaxRegisters = 8;
constexpr int MinAddress = 1;
constexpr int MaxAddress = 250;

// The table as the decoding and the window rely on it.
constexpr bool tableInOrder()
{
    for (int i = 0; i < FieldCount; ++i) {
        const Register &r = Registers[i];
        if (r.row != i || r.address != i || (r.name == nullptr) != (r.words == nullptr))
            return false;
        // A power of ten: its zeros are the decimals shown.
        long scale = r.scale;
        while (scale % 10 == 0 && scale > 1)
            scale /= 10;
        if (scale != 1)
            return false;
        // 设置's buttons write the rows from the first written one on.
        if ((i >= FirstWrittenRow) != (r.writeRegister != NotWritten))
            return false;
        if (r.allowed == Allowed::Span && !(r.lowest <= r.highest))
            return false;
        if ((r.writeRegister == NotWritten) != (r.settingName == nullptr) && r.name)
            return false;
    }
    return NamedRegisters >= 1;
}
static_assert(tableInOrder(), "the register table is out of order");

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

// The order a sensor's rate is most likely in: the factory's first, then
// the others from the fastest down.
constexpr std::array<int, Rates.size()> searchOrder()
{
    std::array<int, Rates.size()> order{};
    std::size_t n = 0;
    order[n++] = DefaultRate;
    for (std::size_t i = Rates.size(); i-- > 0;)
        if (Rates[i] != DefaultRate)
            order[n++] = Rates[i];
    return order;
}
constexpr std::array<int, Rates.size()> RateSearchOrder = searchOrder();
static_assert(RateSearchOrder.back() != 0, "the default rate is none of Rates");

// The reply a request awaits, as the window's ReplyMode holds it.
namespace reply {
constexpr std::int16_t None = 0;          // nothing sent yet
constexpr std::int16_t Data = 1;          // a register read
constexpr std::int16_t AddressChange = 5; // its echo; the new address in byte 3
constexpr std::int16_t Address = 6;       // address read or parameter write; byte 0
} // namespace reply

} // namespace ht7250
