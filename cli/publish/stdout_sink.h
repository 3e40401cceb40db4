#pragma once
#include <string>

#include "rig.h"
#include "sink.h"

namespace publish {

// Without a broker or an endpoint: a line a read on stdout, as watch
// prints it with the sensor's name after the time, or a JSON object a line.
class StdoutSink : public Sink
{
public:
    StdoutSink(const Rig &rig, bool json) : rig_(rig), json_(json) {}
    void reading(const StationRead &read) override;
    void availability(int, bool) override {}
    // False once stdout could not be written (a full disk, a closed pipe):
    // the run ends then.
    bool ok() const { return ok_; }

private:
    const Rig &rig_;
    bool json_;
    bool ok_ = true;
    std::string text_; // reused, so a line allocates nothing
};

} // namespace publish
