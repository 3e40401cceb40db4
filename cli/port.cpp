/*
 * Closes and resets the port, then opens the device unless the name has none.
 */
#include "port.h"

namespace cli {

bool Port::open(int rate)
{
    close();
    rate_ = rate;
    failure_ = {};
    if (name_.device.isEmpty()) {
        failure_ = OpenFailure::nothingBehind();
        return false;
    }
    return openDevice(rate);
}

} // namespace cli
