/*
 * Works around each read: beforeRead() tries a closed port again, and afterRead() keeps the state
 * that limits the loss warning to once per outage.
 */
#include "lost_port.h"

#include "report.h"
#include "exchange.h"
#include "port.h"

namespace cli {

void LostPort::beforeRead()
{
    // An invalid timer means no attempt yet, so the first one does not wait.
    if (port_.isOpen() || (sinceReopen_.isValid() && sinceReopen_.elapsed() < ReopenMs))
        return;
    sinceReopen_.start();
    if (port_.open(rate_))
        warn(QStringLiteral("%1 is back").arg(port_.name().label()));
}

void LostPort::afterRead(const Outcome &outcome)
{
    if (outcome.kind == Outcome::PortLost && !lost_)
        warn(QStringLiteral("%1: port lost; trying it again once a second").arg(port_.name().label()));
    lost_ = outcome.kind == Outcome::PortLost;
}

} // namespace cli
