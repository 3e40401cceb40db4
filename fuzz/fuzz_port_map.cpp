// The COM-number-to-device map. Input: lines; "HT7250_COM<n>=value" lines
// are the environment, every other line a serial device present.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "port_map.h"
#include "fuzz_check.h"

namespace {
// Sort rank of a device by its name without the directory and the trailing digits: "/dev/ttyUSB10"
// becomes "ttyUSB", rank 0. For a name made only of digits the search gives npos, and adding 1
// wraps to 0, so the stem is empty and the rank is 2.
int group(const std::string &path)
{
    const std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::string stem = base.substr(0, base.find_last_not_of("0123456789") + 1);
    return stem == "ttyUSB" ? 0 : stem == "ttyACM" ? 1 : 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::map<std::string, std::string> env;
    std::vector<std::string> present;
    std::string line;
    const auto take = [&] {
        const auto eq = line.find('=');
        // Split at the first '=', so a value may contain more of them; a repeated name keeps its
        // last value. A prefixed line without '=' counts as a device.
        if (line.rfind("HT7250_COM", 0) == 0 && eq != std::string::npos)
            env[line.substr(0, eq)] = line.substr(eq + 1);
        else
            present.push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            take();
        else
            line += char(data[i]);
    }
    // The last line may lack its newline. Empty lines before it are kept as devices with an empty
    // name.
    if (!line.empty())
        take();

    const auto ordered = orderSerialDevices(present);
    // Sorted copies compare as multisets, so a dropped or doubled duplicate shows up too.
    auto sortedIn = present, sortedOut = ordered;
    std::sort(sortedIn.begin(), sortedIn.end());
    std::sort(sortedOut.begin(), sortedOut.end());
    CHECK(sortedIn == sortedOut); // the same devices, only reordered
    // Ordering a list already in order must change nothing.
    CHECK(orderSerialDevices(ordered) == ordered);
    for (std::size_t i = 1; i < ordered.size(); ++i)
        CHECK(group(ordered[i - 1]) <= group(ordered[i])); // USB, then ACM, then the rest

    const EnvLookup lookup = [&](const std::string &name) -> std::optional<std::string> {
        const auto it = env.find(name);
        if (it == env.end())
            return std::nullopt;
        return it->second;
    };
    const PresentDevices scan = [&present] { return present; };
    // Starts at 0 to cover a number below the valid range, and usually runs past the end of the
    // device list.
    for (int n = 0; n <= 26; ++n) {
        const std::string onLinux = deviceForCom(n, lookup, scan, false);
        const std::string onWindows = deviceForCom(n, lookup, scan, true);
        const auto set = lookup("HT7250_COM" + std::to_string(n));
        if (n < 1) {
            CHECK(onLinux.empty() && onWindows.empty());
        } else if (set && !set->empty()) {
            // A non-empty setting wins on both platforms; an empty one counts as unset and falls
            // to the branch below.
            CHECK(onLinux == *set && onWindows == *set);
        } else {
            CHECK(onWindows == "COM" + std::to_string(n));
            // COM numbers count from 1: with two devices, 2 gives the second and 3 gives an empty
            // string.
            CHECK(onLinux == (std::size_t(n) <= ordered.size() ? ordered[std::size_t(n) - 1] : ""));
        }
    }
    return 0;
}
