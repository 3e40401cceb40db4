#include "settings_text.h"

namespace {

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::optional<LineSettings> parseSettingsText(std::string_view text)
{
    std::string_view part[4];
    for (int i = 0; i < 4; ++i) {
        const auto comma = text.find(',');
        if ((comma == std::string_view::npos) != (i == 3))
            return std::nullopt;
        part[i] = text.substr(0, comma);
        text = i == 3 ? std::string_view{} : text.substr(comma + 1);
    }

    // Seven digits at most keeps the number far from int overflow.
    if (!allDigits(part[0]) || part[0].size() > 7 || part[0][0] == '0')
        return std::nullopt;
    int baud = 0;
    for (char c : part[0])
        baud = baud * 10 + (c - '0');

    if (part[1].size() != 1)
        return std::nullopt;
    char parity = part[1][0];
    if (parity >= 'a' && parity <= 'z')
        parity = static_cast<char>(parity - 'a' + 'A');
    if (parity != 'N' && parity != 'E' && parity != 'O' && parity != 'M' && parity != 'S')
        return std::nullopt;

    if (part[2].size() != 1 || part[2][0] < '5' || part[2][0] > '8')
        return std::nullopt;

    int stop = 0;
    if (part[3] == "1")
        stop = 10;
    else if (part[3] == "1.5")
        stop = 15;
    else if (part[3] == "2")
        stop = 20;
    else
        return std::nullopt;

    return LineSettings{baud, parity, part[2][0] - '0', stop};
}

std::string settingsTextOf(const LineSettings &line)
{
    const char *stop = line.stopTenths == 20 ? "2" : line.stopTenths == 15 ? "1.5" : "1";
    return std::to_string(line.baud) + ',' + line.parity + ',' + std::to_string(line.dataBits) + ',' + stop;
}

Parity parityOf(const LineSettings &line)
{
    switch (line.parity) {
    case 'O': return Parity::Odd;
    case 'E': return Parity::Even;
    case 'M': return Parity::Mark;
    case 'S': return Parity::Space;
    default: return Parity::None;
    }
}

StopBits stopBitsOf(const LineSettings &line)
{
    return line.stopTenths == 20   ? StopBits::Two
           : line.stopTenths == 15 ? StopBits::OneAndHalf
                                   : StopBits::One;
}
