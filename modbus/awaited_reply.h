#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "frames.h"

namespace modbus {

// How the reply to one request is recognised.
struct AwaitedReply {
    bool anyStation = false;     // the request went to 250: the sensor answers with its own address
    std::uint8_t station = 0;    // otherwise the request's station
    std::uint8_t function = 0;   // the request's function
    bool echo = false;           // function 6: the reply echoes bytes 1 to 5
    Frame request{};             // the request itself (for the echo)
    int registers = 0;           // a read: the registers asked for (byte count = 2 * registers)
    std::size_t length() const;  // the whole reply: 2*registers+5 for a read, 8 for an echo
};

// Function 6 awaits its echo; anything else a read of request[5] registers.
AwaitedReply awaitedReply(const Frame &request);

// Exactly these n bytes are the whole awaited reply with a sound CRC.
bool isAwaitedReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

// Where the awaited reply stands in a buffer that may hold other whole
// frames (each with a sound CRC) or a partial one before it: the offset of
// the first awaited reply, or nothing.
std::optional<std::size_t> findAwaitedReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

// The bytes still missing when the buffer ends in the start of the awaited
// reply (station, function, byte count or echo as far as they came), or
// nothing when no awaited reply has begun there.
std::optional<std::size_t> awaitedMissing(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

// A Modbus exception from the awaited station (function | 0x80, 5 bytes,
// sound CRC): its code.
std::optional<std::uint8_t> awaitedException(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

// Whether an awaited reply has begun anywhere in the bytes: more may come.
bool awaitedBegun(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

// What the bytes gathered for one request hold, by the rules above: the
// awaited reply (at `at`), an exception from its station (its `code`), or
// else what kind of failure they are.
struct Judgement {
    enum Kind {
        Reply,        // the awaited reply, sound
        Exception,    // the awaited station refused the request
        Nothing,      // no byte came
        BadCrc,       // the awaited reply, whole, with a wrong CRC
        ShortReply,   // the awaited reply began and stopped
        NoSoundFrame, // bytes, but no frame of the awaited reply among them
    };
    Kind kind = Nothing;
    std::size_t at = 0;     // Reply
    std::uint8_t code = 0;  // Exception
    // Nothing more can change it: a reply or an exception is whole.
    bool settled() const { return kind == Reply || kind == Exception; }
};
Judgement judgeReply(const AwaitedReply &a, const std::uint8_t *b, std::size_t n);

} // namespace modbus
