#pragma once
#include <cstdint>
#include <string_view>

#include "ht7250.h"

// The rules an entry passes before it may go to the sensor: the value of a
// 设置 row and the addresses of an address change. Both programs check with
// these and word the refusal in their own language from the error kind.
namespace ht7250 {

enum class EntryError {
    None,
    NotNumber,     // fails the numeric test
    OffsetRange,   // outside its register's span: the calibration offsets'
    RateChoice,    // a baud rate that is none of Rates
    RegisterRange, // no register value, 0 to 65535, stands for it
    OldNotNumber,  // the address change's old address fails the numeric test
    NewNotNumber,  // its new address does
    AddressZero,   // an address whose integer part is 0
    AddressRange,  // an address outside its range, or beyond the address byte
};

// The register value 设置 n writes for the entry: checked by its register's
// rule, scaled in single precision (by 100 for the offsets), rounded half to
// even, negative values in two's complement.
struct RegisterEntry {
    EntryError error = EntryError::None;
    std::uint16_t value = 0;
    explicit operator bool() const { return error == EntryError::None; }
};
RegisterEntry parameterEntry(int button, std::string_view entry);

// A line rate as entered: the baud-rate row's rule.
inline RegisterEntry rateEntry(std::string_view entry) { return parameterEntry(buttonFor(BaudRate), entry); }

// An address counts by its integer part, rounded down; 1 to `highest`.
struct AddressEntry {
    EntryError error = EntryError::None;
    std::uint8_t value = 0;
    explicit operator bool() const { return error == EntryError::None; }
};
AddressEntry addressEntry(std::string_view entry, int highest = MaxAddress);

// The address change's two entries, checked in the window's order: both
// numeric tests first, then a zero in either, then either range. The old
// address has no bound but the address byte's.
struct AddressChangeEntries {
    EntryError error = EntryError::None;
    std::uint8_t oldAddress = 0;
    std::uint8_t newAddress = 0;
    explicit operator bool() const { return error == EntryError::None; }
};
AddressChangeEntries addressChangeEntries(std::string_view oldEntry, std::string_view newEntry);

} // namespace ht7250
