#include "value_rules.h"

#include <algorithm>

#include "input_number.h"

namespace ht7250 {

RegisterEntry parameterEntry(int button, std::string_view entry)
{
    const auto parsed = input::parseSingle(entry);
    if (!parsed)
        return {EntryError::NotNumber};
    if (button < 0 || button >= ParameterButtons)
        return {EntryError::RegisterRange};
    const Register &r = writtenBy(button);
    // The working value is single precision at every step; beyond float's
    // range it is an infinity, which the register check below refuses.
    float v = *parsed;
    if (r.allowed == Allowed::Span && (v > r.highest || v < r.lowest))
        return {EntryError::OffsetRange};
    if (r.allowed == Allowed::Rate && std::none_of(Rates.begin(), Rates.end(), [v](int rate) { return v == float(rate); }))
        return {EntryError::RateChoice};
    if (r.scale != 1)
        v = v * float(r.scale);
    const bool negative = v < 0.0f;
    if (negative)
        v = v + 65536.0f;
    // Below -65536 even the two's complement is negative: no register holds it.
    if (v < 0.0f)
        return {EntryError::RegisterRange};
    double value = input::roundHalfEven(double(v));
    // A negative value this close to 0 is the two's complement of 0.
    if (negative && value == 65536.0)
        value = 0.0;
    const auto reg = input::wholeInRange(value, 0, 65535);
    if (!reg)
        return {EntryError::RegisterRange};
    return {EntryError::None, std::uint16_t(*reg)};
}

AddressEntry addressEntry(std::string_view entry, int highest)
{
    const auto parsed = input::parseNumber(entry);
    if (!parsed)
        return {EntryError::NotNumber};
    const double whole = input::roundDown(*parsed);
    if (whole == 0)
        return {EntryError::AddressZero};
    // Nothing that misses the address byte may go out.
    const auto fits = input::wholeInRange(whole, MinAddress, std::min(highest, 255));
    if (!fits)
        return {EntryError::AddressRange};
    return {EntryError::None, std::uint8_t(*fits)};
}

AddressChangeEntries addressChangeEntries(std::string_view oldEntry, std::string_view newEntry)
{
    const AddressEntry oldAddress = addressEntry(oldEntry, 255);
    const AddressEntry newAddress = addressEntry(newEntry, MaxAddress);
    if (oldAddress.error == EntryError::NotNumber)
        return {EntryError::OldNotNumber};
    if (newAddress.error == EntryError::NotNumber)
        return {EntryError::NewNotNumber};
    for (EntryError first : {EntryError::AddressZero, EntryError::AddressRange})
        if (oldAddress.error == first || newAddress.error == first)
            return {first};
    return {EntryError::None, oldAddress.value, newAddress.value};
}

} // namespace ht7250
