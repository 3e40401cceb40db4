/*
 * Builds the request for the register block and turns its reply into numbers and text.
 * readingFrom() keeps each register as raw word and scaled value under one row index, and the text
 * functions find scale and unit in ht7250::Registers by that same index, so the table's order must
 * match the register numbers.
 */
#include "reading.h"

#include "reply.h"

namespace cli {

QString Reading::text(int row) const
{
    std::string out;
    appendText(out, row);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

void Reading::appendText(std::string &out, int row) const
{
    if (valid)
        modbus::appendScaled(out, values[std::size_t(row)], ht7250::Registers[row].scale);
}

modbus::Frame readingRequest(std::uint8_t station)
{
    return modbus::readRequest(station, 3, 0, std::uint8_t(ReadingRegisters));
}

Reading readingFrom(const QByteArray &reply)
{
    Reading r;
    const auto *b = reinterpret_cast<const std::uint8_t *>(reply.constData());
    const std::size_t n = std::size_t(reply.size());
    // A sound reply from register 0: register k is row k.
    for (std::size_t k = 0; k < r.words.size() && 4 + 2 * k < n; ++k) {
        // High byte first, after three leading bytes: row 0 is b[3] and b[4], so 0x09 0xE6 gives
        // 2534. Rows beyond the reply's last whole word stay 0.
        r.words[k] = std::uint16_t(b[3 + 2 * k] << 8 | b[4 + 2 * k]);
        r.values[k] = ht7250::scaledValue(ht7250::Registers[k], r.words[k]);
    }
    r.valid = true;
    return r;
}

std::optional<std::uint8_t> sensorAddress(const QByteArray &reply)
{
    // An empty reply counts as address 0 and so gives nothing.
    const int address = reply.isEmpty() ? 0 : std::uint8_t(reply[0]);
    if (address < ht7250::MinAddress || address > ht7250::MaxAddress)
        return std::nullopt;
    return std::uint8_t(address);
}

void appendReadingText(std::string &out, const Reading &r)
{
    using namespace ht7250;
    const auto value = [&](Field row) {
        r.appendText(out, row);
        if (*Registers[row].unit)
            out.append(" ").append(Registers[row].unit);
    };
    value(Temperature);
    out += ", ";
    value(Humidity);
    out += ", offsets ";
    value(TempOffset);
    out += " and ";
    value(HumOffset);
    out.append(", ").append(Registers[BaudRate].words).append(" ");
    value(BaudRate);
}

QString readingText(const Reading &r)
{
    std::string text;
    appendReadingText(text, r);
    return QString::fromStdString(text);
}

} // namespace cli
