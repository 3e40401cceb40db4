#pragma once
#include <QMetaType>
#include <chrono>

#include "reading.h"
#include "exchange.h"

namespace publish {

// One read of one station, as the poller hands it to the outputs.
struct StationRead {
    int sensor = 0; // index into Rig::sensors
    std::chrono::system_clock::time_point time; // when the request went out
    double seconds = 0;                         // until the reply, or the wait's end
    cli::Outcome::Kind kind = cli::Outcome::NoAnswer;
    QString cause;       // "no answer", "bad CRC", ...; empty for an answer
    cli::Reading reading; // for an answer
    bool ok() const { return kind == cli::Outcome::Answer; }
};

// What went wrong, as a metric's label: "no_answer", "bad_crc", ...
const char *causeLabel(cli::Outcome::Kind kind);

} // namespace publish

Q_DECLARE_METATYPE(publish::StationRead)
