#pragma once

// What a script reads from the companion's exit status.
namespace cli {
enum Exit : int {
    Done = 0,        // the job was done, every read answered
    Failed = 1,      // no answer, or a wrong or refused one
    Usage = 2,       // bad usage or a value out of range; nothing was sent
    NoPort = 3,      // the port could not be opened
    WriteFailed = 4, // the output or the record could not be written
};

// The same, for the help texts.
inline constexpr const char *ExitStatusHelp =
    "Exit status: 0 done; 1 no answer, or a wrong or refused one; 2 bad usage or a\n"
    "value out of range (nothing sent); 3 the port cannot be opened; 4 the output\n"
    "or the record cannot be written.";
} // namespace cli
