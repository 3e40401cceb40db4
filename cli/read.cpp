// ht7250 read: the registers once.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "output.h"
#include "port_open.h"
#include "report.h"

namespace cli {

int runRead(const QStringList &args)
{
    CommandLine line(QStringLiteral("read"), QStringLiteral("--port P [--rate R] [--station S] [--json]"),
                     QStringLiteral("Reads the sensor once: temperature (℃), humidity (%Rh), the two calibration\n"
                                    "offsets and the baud-rate setting."));
    line.addPort();
    line.addRate();
    line.addStation();
    line.addJson();
    line.addExchange(1);
    if (const auto end = line.parse(args, 0, 0))
        return *end;

    Session session(resolvePort(line.ports().front()), line.session());
    if (const int code = openPort(session, line.rate()))
        return code;
    const Outcome outcome = session.exchange(readingRequest(std::uint8_t(line.station())), line.retries());
    if (!outcome.ok())
        return fail(Failed, exchangeFailure(session, QStringLiteral("station %1").arg(line.station()), outcome));
    // Station 250 is answered by whichever sensor is there, under its own address.
    const Source from{session.port(), session.rate(), std::uint8_t(outcome.reply[0])};
    const Reading reading = readingFrom(outcome.reply);
    printOut(line.json() ? readingJson(from, reading).text() : readingLine(from, reading));
    return Done;
}

} // namespace cli
