#include "lost_port.h"

#include "report.h"
#include "session.h"

namespace cli {

void LostPort::beforeRead()
{
    if (session_.isOpen() || (sinceReopen_.isValid() && sinceReopen_.elapsed() < ReopenMs))
        return;
    sinceReopen_.start();
    if (session_.open(rate_))
        warn(QStringLiteral("%1 is back").arg(session_.port().label()));
}

void LostPort::afterRead(const Outcome &outcome)
{
    if (outcome.kind == Outcome::PortLost && !lost_)
        warn(QStringLiteral("%1: port lost; trying it again once a second").arg(session_.port().label()));
    lost_ = outcome.kind == Outcome::PortLost;
}

} // namespace cli
