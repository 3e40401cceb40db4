#pragma once

// What a script reads from the companion's exit status.
namespace cli {
enum Exit : int {
    Done = 0,     // the job was done, every read answered
    Failed = 1,   // no answer, or a wrong or refused one
    Usage = 2,    // bad usage or a value out of range; nothing was sent
    NoPort = 3,   // the port could not be opened
};
} // namespace cli
