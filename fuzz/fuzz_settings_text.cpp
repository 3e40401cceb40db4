// The settings text: what parses must be a line format written the one way
// it is read. Input: the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto parsed = parseSettingsText(text);
    if (!parsed)
        return 0;
    const LineSettings &s = *parsed;
    const char *stop = s.stopTenths == 10 ? "1" : s.stopTenths == 15 ? "1.5" : s.stopTenths == 20 ? "2" : nullptr;
    bool ok = s.baud > 0 && s.dataBits >= 5 && s.dataBits <= 8 && stop &&
              std::string("NEOMS").find(s.parity) != std::string::npos;
    if (ok) {
        // Written back, it is the text that was read, but for the parity's case.
        std::string again = std::to_string(s.baud) + ',' + s.parity + ',' +
                            std::to_string(s.dataBits) + ',' + stop;
        std::string read = text;
        const std::size_t at = std::to_string(s.baud).size() + 1;
        if (at < read.size() && read[at] >= 'a' && read[at] <= 'z')
            read[at] = char(read[at] - 'a' + 'A');
        ok = again == read;
    }
    if (!ok) {
        std::fprintf(stderr, "fuzz_settings_text: '%s' gave %d,%c,%d,%d\n", text.c_str(), s.baud,
                     s.parity, s.dataBits, s.stopTenths);
        std::abort();
    }
    return 0;
}
