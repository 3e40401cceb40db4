#pragma once
#include "options.h"

namespace sim {

// Plays the sensor until stopFd becomes readable. Returns the exit code.
int serve(const Options &options, int stopFd);

} // namespace sim
