#pragma once
#include "drift.h"
#include "faults.h"
#include "line.h"
#include "sensor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Options
{
    std::string link;
    std::uint8_t address = 1;
    // A second sensor on the same line, with the same registers; 0: none.
    std::uint8_t secondAddress = 0;
    // Every sensor on the line, in place of address and secondAddress.
    std::vector<std::uint8_t> stations;
    // How much more each further station reads, in hundredths of ℃ and %Rh.
    std::array<std::int32_t, 2> step{0, 0};
    std::vector<Silence> silences;
    // Replies paced at the line's rate, 10 bits a character, after the
    // request's own line time and the sensor's turnaround.
    bool lineTiming = false;
    int turnaroundUs = 1000;
    // Measured 25.34 ℃ and 55.30 %Rh, no offsets, 9600 baud, then the three others.
    RegisterFile registers{2534, 5530, 0, 0, 9600, 1, 4095, 750};
    // Answer whatever rate the client has set on the line.
    bool anyRate = false;
    Motion drift;
    int delayMs = 0;
    Faults faults;
    int splitGapMs = 3; // between the bytes of a split reply
    int vanishAfter = 0;   // 0: never
    int comeBackMs = -1;   // < 0: stay away
    std::size_t noiseBurst = 0;
    std::uint32_t seed = 1;
    bool log = false;
};

// The addresses of the sensors on the line.
std::vector<std::uint8_t> lineAddresses(const Options &options);

struct ParsedOptions
{
    enum Outcome { Run, Help, Error } outcome = Run;
    Options options;
    std::string error;
};

// args without the program name
ParsedOptions parseOptions(const std::vector<std::string> &args);

std::string usage(const std::string &program);

} // namespace sim
