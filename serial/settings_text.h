#pragma once
#include <optional>
#include <string>
#include <string_view>

// A line format as the settings text gives it, e.g. "9600,N,8,1".
struct LineSettings {
    int baud;
    char parity;   // 'N', 'E', 'O', 'M' or 'S'
    int dataBits;  // 5 to 8
    int stopTenths; // 10, 15 or 20 (1, 1.5 or 2 stop bits)
};

// Strict: digits, one letter, one digit, "1", "1.5" or "2", separated by
// single commas, no blanks. Anything else is refused rather than guessed.
std::optional<LineSettings> parseSettingsText(std::string_view text);

// The text that parses to the line, with the parity in capitals.
std::string settingsTextOf(const LineSettings &line);

// Parity and stop bits as kinds, for each serial backend to map to its own
// constants by position.
enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
Parity parityOf(const LineSettings &line);
StopBits stopBitsOf(const LineSettings &line);
