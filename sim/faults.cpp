#include "faults.h"

namespace sim {

bool enableFault(Faults &faults, const std::string &name)
{
    bool Faults::*flag = nullptr;
    if (name == "bad-crc")
        flag = &Faults::badCrc;
    else if (name == "exception")
        flag = &Faults::exception;
    else if (name == "silent")
        flag = &Faults::silent;
    else if (name == "short")
        flag = &Faults::shortReply;
    else if (name == "noise")
        flag = &Faults::noise;
    else if (name == "split")
        flag = &Faults::split;
    else if (name == "idle-noise")
        flag = &Faults::idleNoise;
    else if (name == "keep-old")
        flag = &Faults::keepOld;
    else if (name == "bad-echo")
        flag = &Faults::badEcho;
    else
        return false;
    faults.*flag = true;
    return true;
}

const char *faultNames()
{
    return "bad-crc, exception, silent, short, noise, split, idle-noise, keep-old, bad-echo";
}

Bytes respond(Sensor &sensor, const Faults &faults, const Bytes &request)
{
    // A silent or failing sensor does not apply what it is asked to.
    if (faults.silent)
        return {};
    Bytes reply;
    const bool write = request.size() > 1 && request[1] == 6;
    if (faults.keepOld && write) {
        Sensor untouched = sensor; // answers as if it took the write, and forgets it
        reply = untouched.handle(request);
    } else if (!faults.exception) {
        reply = sensor.handle(request);
    } else if (sensor.listensTo(request[0]) && request[0] != BroadcastAddress) {
        reply = exceptionReply(sensor.address(), request[1], DeviceFailure);
    }
    if (reply.empty())
        return reply;
    if (faults.badCrc || (faults.badEcho && write))
        reply.back() ^= 0xFF;
    if (faults.shortReply)
        reply.resize(reply.size() / 2);
    return reply;
}

} // namespace sim
