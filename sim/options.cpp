#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

struct BadOption : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

long long parseInteger(const std::string &option, const std::string &text, long long min,
                       long long max)
{
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < min || v > max) {
        throw BadOption(option + " wants a whole number from " + std::to_string(min) + " to "
                        + std::to_string(max) + ", not '" + text + "'");
    }
    return v;
}

// A reading such as 25.34 as the register holds it: hundredths, and
// negative values in two's complement.
double parseDouble(const std::string &option, const std::string &text, double min, double max)
{
    errno = 0;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !(v >= min && v <= max)) {
        std::ostringstream msg;
        msg << option << " wants a number from " << min << " to " << max << ", not '" << text
            << "'";
        throw BadOption(msg.str());
    }
    return v;
}

std::uint16_t parseHundredths(const std::string &option, const std::string &text, double min,
                              double max)
{
    return static_cast<std::uint16_t>(std::lround(parseDouble(option, text, min, max) * 100.0));
}

std::uint16_t parseRegisterValue(const std::string &option, const std::string &text)
{
    return static_cast<std::uint16_t>(parseInteger(option, text, -32768, 65535));
}

// "1-8", "3,7", "1,4-6": addresses 1 to 250, each once.
std::vector<std::uint8_t> parseStations(const std::string &option, const std::string &list)
{
    std::vector<std::uint8_t> stations;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto dash = item.find('-');
        const long long first = parseInteger(option, item.substr(0, dash), 1, 250);
        const long long last = dash == std::string::npos ? first : parseInteger(option, item.substr(dash + 1), first, 250);
        for (long long a = first; a <= last; ++a) {
            if (std::find(stations.begin(), stations.end(), std::uint8_t(a)) != stations.end())
                throw BadOption(option + " names station " + std::to_string(a) + " twice");
            stations.push_back(std::uint8_t(a));
        }
    }
    if (stations.empty() || list.back() == ',')
        throw BadOption(option + " wants a list such as 1-8 or 3,7, not '" + list + "'");
    return stations;
}

// "N", "N@FROM", "N@FROM-TO"
Silence parseSilence(const std::string &option, const std::string &text)
{
    Silence s;
    const auto at = text.find('@');
    s.station = std::uint8_t(parseInteger(option, text.substr(0, at), 1, 250));
    if (at != std::string::npos) {
        const std::string span = text.substr(at + 1);
        const auto dash = span.find('-');
        s.from = unsigned(parseInteger(option + " FROM", span.substr(0, dash), 1, 1000000000));
        if (dash != std::string::npos)
            s.to = unsigned(parseInteger(option + " TO", span.substr(dash + 1), s.from, 1000000000));
    }
    return s;
}

void parseFaults(Faults &faults, const std::string &list)
{
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (!enableFault(faults, name))
            throw BadOption("unknown fault '" + name + "' (known: " + faultNames() + ")");
    }
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string> &args)
{
    ParsedOptions parsed;
    Options &o = parsed.options;
    bool addressGiven = false;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string name = args[i];
            std::string value;
            bool hasValue = false;
            if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.erase(eq);
                hasValue = true;
            }
            auto next = [&]() -> const std::string & {
                if (!hasValue) {
                    if (i + 1 >= args.size())
                        throw BadOption(name + " needs a value");
                    value = args[++i];
                    hasValue = true;
                }
                return value;
            };
            auto flag = [&]() {
                if (hasValue)
                    throw BadOption(name + " takes no value");
                return true;
            };

            if (name == "--help" || name == "-h") {
                parsed.outcome = ParsedOptions::Help;
                return parsed;
            } else if (name == "--link") {
                o.link = next();
                if (o.link.empty())
                    throw BadOption("--link needs a path");
            } else if (name == "--address") {
                o.address = static_cast<std::uint8_t>(parseInteger(name, next(), 1, 250));
                addressGiven = true;
            } else if (name == "--second-address") {
                o.secondAddress = static_cast<std::uint8_t>(parseInteger(name, next(), 1, 249));
            } else if (name == "--stations") {
                o.stations = parseStations(name, next());
            } else if (name == "--step") {
                const std::string &v = next();
                const auto comma = v.find(',');
                if (comma == std::string::npos)
                    throw BadOption("--step wants T,H, not '" + v + "'");
                o.step = {std::int32_t(std::lround(parseDouble(name + " T", v.substr(0, comma), -100, 100) * 100)),
                          std::int32_t(std::lround(parseDouble(name + " H", v.substr(comma + 1), -100, 100) * 100))};
            } else if (name == "--silent-station") {
                o.silences.push_back(parseSilence(name, next()));
            } else if (name == "--line-timing") {
                o.lineTiming = flag();
            } else if (name == "--turnaround-ms") {
                o.turnaroundUs = int(std::lround(parseDouble(name, next(), 0, 1000) * 1000));
            } else if (name == "--temp") {
                o.registers[Temperature] = parseHundredths(name, next(), -327.68, 327.67);
            } else if (name == "--humidity") {
                o.registers[Humidity] = parseHundredths(name, next(), 0, 655.35);
            } else if (name == "--temp-offset") {
                o.registers[TempOffset] = parseHundredths(name, next(), -327.68, 327.67);
            } else if (name == "--hum-offset") {
                o.registers[HumOffset] = parseHundredths(name, next(), -327.68, 327.67);
            } else if (name == "--baud") {
                o.registers[BaudRate] = static_cast<std::uint16_t>(parseInteger(name, next(), 0, 65535));
            } else if (name == "--reg") {
                const std::string &v = next();
                const auto eq = v.find('=');
                if (eq == std::string::npos)
                    throw BadOption("--reg wants N=V, not '" + v + "'");
                const auto n = parseInteger("--reg N", v.substr(0, eq), 0, RegisterCount - 1);
                o.registers[static_cast<std::size_t>(n)] = parseRegisterValue("--reg V", v.substr(eq + 1));
            } else if (name == "--any-rate") {
                o.anyRate = flag();
            } else if (name == "--drift") {
                o.drift.wander = flag();
            } else if (name == "--settle-to") {
                const std::string &v = next();
                const auto comma = v.find(',');
                if (comma == std::string::npos)
                    throw BadOption("--settle-to wants T,H, not '" + v + "'");
                o.drift.settleTo = {std::int16_t(parseHundredths(name + " T", v.substr(0, comma), -40, 125)),
                                    parseHundredths(name + " H", v.substr(comma + 1), 0, 100)};
            } else if (name == "--settle-s") {
                o.drift.settleSeconds = parseDouble(name, next(), 0.01, 3600);
            } else if (name == "--delay-ms") {
                o.delayMs = static_cast<int>(parseInteger(name, next(), 0, 60000));
            } else if (name == "--fault") {
                parseFaults(o.faults, next());
            } else if (name == "--split-gap-ms") {
                o.splitGapMs = static_cast<int>(parseInteger(name, next(), 1, 10000));
            } else if (name == "--vanish-after") {
                o.vanishAfter = static_cast<int>(parseInteger(name, next(), 1, 1000000));
            } else if (name == "--come-back-ms") {
                o.comeBackMs = static_cast<int>(parseInteger(name, next(), 0, 3600000));
            } else if (name == "--noise-burst") {
                o.noiseBurst = static_cast<std::size_t>(parseInteger(name, next(), 1, 64 << 20));
            } else if (name == "--seed") {
                o.seed = static_cast<std::uint32_t>(parseInteger(name, next(), 0, 4294967295LL));
            } else if (name == "--log") {
                o.log = flag();
            } else {
                throw BadOption("unknown option '" + args[i] + "'");
            }
        }
        if (o.link.empty())
            throw BadOption("--link PATH is required");
        if (o.secondAddress != 0 && o.secondAddress == o.address)
            throw BadOption("--second-address must differ from --address");
        if (!o.stations.empty() && (addressGiven || o.secondAddress != 0))
            throw BadOption("--stations names every sensor on the line; leave out --address and --second-address");
        const std::vector<std::uint8_t> addresses = lineAddresses(o);
        for (const Silence &s : o.silences)
            if (std::find(addresses.begin(), addresses.end(), s.station) == addresses.end())
                throw BadOption("--silent-station " + std::to_string(s.station) + " is no station on the line");
        if (o.comeBackMs >= 0 && o.vanishAfter == 0)
            throw BadOption("--come-back-ms needs --vanish-after");
    } catch (const BadOption &e) {
        parsed.outcome = ParsedOptions::Error;
        parsed.error = e.what();
    }
    return parsed;
}

std::vector<std::uint8_t> lineAddresses(const Options &o)
{
    if (!o.stations.empty())
        return o.stations;
    if (o.secondAddress != 0)
        return {o.address, o.secondAddress};
    return {o.address};
}

std::string usage(const std::string &program)
{
    return "Usage: " + program + " --link PATH [options]\n"
        "Plays an HT7250 temperature and humidity sensor (Modbus RTU slave) on a\n"
        "pseudo-terminal, with a symlink to it at PATH. Prints 'ready PATH -> PTY'\n"
        "when it serves and 'gone PATH' when it vanishes; stops on SIGTERM or SIGINT.\n"
        "\n"
        "  --link PATH          where to put the symlink (a stale symlink is replaced)\n"
        "  --address N          own bus address, 1 to 250 (default 1); 250 is also\n"
        "                       always answered\n"
        "  --second-address N   a second sensor on the same line, 1 to 249, with the\n"
        "                       same registers: it alone answers N, and both answer\n"
        "                       250 at once, their replies colliding on the line\n"
        "                       (a bit is 0 where either sends 0)\n"
        "  --stations LIST      several sensors on the line, at the addresses of LIST\n"
        "                       (1-8, 3,7 or 1,4-6; in place of --address), all with\n"
        "                       the registers below; all answer 250 at once\n"
        "  --step T,H           each further station of --stations reads T ℃ and\n"
        "                       H %Rh more than the one before (default 0,0)\n"
        "  --silent-station N[@FROM[-TO]]\n"
        "                       station N answers nothing, as a dead sensor: from the\n"
        "                       start, or from the FROM-th request to its address\n"
        "                       (counted from 1) to the TO-th; may be repeated\n"
        "  --line-timing        pace replies as the line would: the request's own line\n"
        "                       time, the turnaround, then a character every 10 bits\n"
        "                       at the line's rate\n"
        "  --turnaround-ms T    with --line-timing: from the end of a request to the\n"
        "                       start of its reply (0 to 1000, default 1)\n"
        "  --temp T             measured temperature in ℃ (default 25.34)\n"
        "  --humidity H         measured humidity in %Rh (default 55.30)\n"
        "  --temp-offset T      temperature calibration offset (default 0.00)\n"
        "  --hum-offset H       humidity calibration offset (default 0.00)\n"
        "                       Registers 0 and 1 read as measured + offset, held\n"
        "                       within -327.68 to 327.67 ℃ and 0 to 655.35 %Rh.\n"
        "  --baud N             baud rate register (default 9600). A request is\n"
        "                       answered only when the pty's speed, as the client set\n"
        "                       it, is that rate (a fresh pty is at 9600); the echo of\n"
        "                       a baud rate write still goes at the old rate\n"
        "  --any-rate           answer at any speed the pty is set to\n"
        "  --reg N=V            holding register N (0 to 7) to V (-32768 to 65535);\n"
        "                       for 0 and 1 the measured value\n"
        "  --drift              let the measured values wander a little each second\n"
        "  --settle-to T,H      let the measured values move from --temp and\n"
        "                       --humidity to T ℃ (-40 to 125) and H %Rh (0 to 100),\n"
        "                       one step a second, as a sensor settles beside a\n"
        "                       reference; with --drift they wander round that course\n"
        "  --settle-s S         the time in which the gap shrinks by a factor e\n"
        "                       (0.01 to 3600, default 2)\n"
        "  --delay-ms N         wait N ms before each reply\n"
        "  --fault NAME[,NAME]  misbehave; may be repeated. Names:\n"
        "                       bad-crc    every reply's CRC wrong\n"
        "                       exception  every request answered by exception 04\n"
        "                       silent     no replies\n"
        "                       short      replies cut to half their length\n"
        "                       noise      random bytes a few ms after each reply\n"
        "                       split      replies written byte by byte, 3 ms apart\n"
        "                       idle-noise random bytes every 100 ms, asked or not\n"
        "                       keep-old   writes echoed as taken, but nothing changes\n"
        "                       bad-echo   a write's echo with a wrong CRC; the write\n"
        "                                  is taken\n"
        "  --split-gap-ms N     with --fault split: N ms between the bytes (1 to 10000)\n"
        "  --vanish-after N     after N replies remove the pty and the symlink\n"
        "  --come-back-ms M     with --vanish-after: serve a fresh pty at PATH M ms\n"
        "                       after vanishing, and so on\n"
        "  --noise-burst BYTES  one burst of that many random bytes after the first reply\n"
        "  --seed N             seed for the random bytes (default 1)\n"
        "  --log                one line per request and reply on stderr, and per\n"
        "                       request ignored for its line rate\n"
        "  --help               this text\n";
}

} // namespace sim
