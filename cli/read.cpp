// ht7250 read: the registers once.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "output.h"
#include "port.h"
#include "port_open.h"
#include "report.h"

namespace cli {

// One request, one decoded reply, one printed line. Failures of the exchange leave through fail(),
// so a run that reports JSON still gets an object on stdout.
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

    Port port(resolvePort(line.ports().front()), line.wire().rs485);
    Exchange exchange(port, line.wire());
    // Zero means that the port is open; another value becomes the exit code before anything is
    // sent.
    if (const int code = openPort(port, line.rate()))
        return code;
    // The reply is filled for an answer alone, so the ok() test has to come before reply[0] and
    // before readingFrom(), which marks whatever bytes it is given as valid.
    const Outcome outcome = exchange.send(readingRequest(std::uint8_t(line.station())), line.retries());
    if (!outcome.ok())
        return fail(Failed, exchangeFailure(port, QStringLiteral("station %1").arg(line.station()), outcome));
    // Station 250 is answered by whichever sensor is there, under its own address.
    const Source from{port.name(), port.rate(), std::uint8_t(outcome.reply[0])};
    const Reading reading = readingFrom(outcome.reply);
    printOut(line.json() ? readingJson(from, reading).text() : readingLine(from, reading));
    return Done;
}

} // namespace cli
