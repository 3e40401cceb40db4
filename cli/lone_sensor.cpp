#include "lone_sensor.h"

#include "frames.h"
#include "reading.h"
#include "report.h"
#include "exchange.h"
#include "port.h"

namespace cli {

LoneSensor loneSensor(Exchange &exchange, int retries)
{
    LoneSensor lone;
    Ask ask;
    ask.retries = retries;
    ask.retry = Ask::Retry::OnSilence; // colliding replies come again as they came
    ask.hearOut = true;
    const Outcome o = exchange.send(modbus::addressReadRequest(), ask);
    const auto address = o.ok() ? sensorAddress(o.reply) : std::nullopt;
    if (o.alone() && address) {
        lone.address = address;
        return lone;
    }
    lone.many = o.ok() || o.received.size() > 0;
    if (!lone.many || o.kind == Outcome::Exception) {
        lone.many = false;
        lone.failure = exchangeFailure(exchange.port(), QStringLiteral("the address read to station 250"), o);
        return lone;
    }
    // Two sensors at once can even make a sound frame: each bit the AND of
    // theirs, for an address no sensor has.
    lone.failure = QStringLiteral("%1, %2 baud: station 250 gave %3 bytes that are not one sound reply from one "
                                  "sensor: %4")
                       .arg(exchange.port().name().label())
                       .arg(exchange.port().rate())
                       .arg(o.received.size())
                       .arg(sharedLineHint());
    return lone;
}

} // namespace cli
