#include "port_map.h"

#include <algorithm>
#include <tuple>

namespace {

// ("/dev/ttyUSB10") -> group 0, stem "ttyUSB", number 10.
std::tuple<int, std::string, long, std::string> sortKey(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t digits = base.size();
    while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9')
        --digits;
    const std::string stem = base.substr(0, digits);
    const std::string tail = base.substr(digits);
    // Nine digits at most fit a long; longer tails sort after, by text.
    const long number = tail.empty() || tail.size() > 9 ? -1 : std::stol(tail);
    const int group = stem == "ttyUSB" ? 0 : stem == "ttyACM" ? 1 : 2;
    return {group, stem, number, tail};
}

} // namespace

std::vector<std::string> orderSerialDevices(std::vector<std::string> devices)
{
    std::stable_sort(devices.begin(), devices.end(),
                     [](const std::string &a, const std::string &b) { return sortKey(a) < sortKey(b); });
    return devices;
}

std::string deviceForCom(int n, const EnvLookup &env, const PresentDevices &present, bool windows)
{
    if (n < 1)
        return {};
    if (env) {
        const auto set = env("HT7250_COM" + std::to_string(n));
        if (set && !set->empty())
            return *set;
    }
    if (windows)
        return "COM" + std::to_string(n);
    const auto ordered = orderSerialDevices(present ? present() : std::vector<std::string>{});
    return std::size_t(n) <= ordered.size() ? ordered[std::size_t(n) - 1] : std::string{};
}
