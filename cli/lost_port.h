#pragma once
#include <QElapsedTimer>

namespace cli {

class Port;
struct Outcome;

// A pulled-out adapter does not end a run of reads: before each read a
// lost port is opened again, and stderr says when it is lost and when it
// is back.
class LostPort
{
public:
    // A lost port is tried again at this pace, and reads that cannot be
    // made are recorded no faster.
    static constexpr int ReopenMs = 1000;

    LostPort(Port &port, int rate) : port_(port), rate_(rate) {}
    void beforeRead();
    void afterRead(const Outcome &outcome);
    bool lost() const { return lost_; }

private:
    Port &port_;
    int rate_;
    QElapsedTimer sinceReopen_;
    bool lost_ = false;
};

} // namespace cli
