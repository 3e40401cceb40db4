#include "reading.h"

#include "console.h"
#include "reply.h"

namespace cli {

modbus::Frame readingRequest(std::uint8_t station)
{
    return modbus::readRequest(station, 3, 0, std::uint8_t(ReadingRegisters));
}

Reading readingFrom(const QByteArray &reply)
{
    Reading r;
    const auto *b = reinterpret_cast<const std::uint8_t *>(reply.constData());
    const std::size_t n = std::size_t(reply.size());
    for (std::size_t k = 0; k < r.words.size() && 4 + 2 * k < n; ++k)
        r.words[k] = std::uint16_t(b[3 + 2 * k] << 8 | b[4 + 2 * k]);
    for (const modbus::FieldWrite &w : modbus::decodeDataReply(b, n, 0))
        if (!w.black && w.field >= 0 && w.field < ReadingRegisters)
            r.text[std::size_t(w.field)] = QString::fromStdString(w.text);
    return r;
}

std::optional<std::uint8_t> sensorAddress(const QByteArray &reply)
{
    const int address = reply.isEmpty() ? 0 : std::uint8_t(reply[0]);
    if (address < ht7250::MinAddress || address > ht7250::MaxAddress)
        return std::nullopt;
    return std::uint8_t(address);
}

void appendReadingText(std::string &out, const Reading &r)
{
    appendUtf8(out, r.text[ht7250::Temperature]);
    out += " ℃, ";
    appendUtf8(out, r.text[ht7250::Humidity]);
    out += " %Rh, offsets ";
    appendUtf8(out, r.text[ht7250::TempOffset]);
    out += " ℃ and ";
    appendUtf8(out, r.text[ht7250::HumOffset]);
    out += " %Rh, baud rate ";
    appendUtf8(out, r.text[ht7250::BaudRate]);
}

QString readingText(const Reading &r)
{
    std::string text;
    appendReadingText(text, r);
    return QString::fromStdString(text);
}

} // namespace cli
