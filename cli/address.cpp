// ht7250 address: the bus address through station 250, and its change.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "lone_sensor.h"
#include "output.h"
#include "port.h"
#include "port_open.h"
#include "report.h"

namespace cli {

namespace {

// How the change is known to have taken: the sensor's own word.
struct Confirmation {
    // Stays false unless confirm() finds proof, so an early return with only `failure` set counts
    // as not confirmed.
    bool ok = false;
    int readBack = 0;  // the address the sensor gives now
    QString failure;
};

// Works in one of two ways. If a single sensor answers at 250, its own address byte is compared
// with NEW. If several answer, that read names nobody, so the proof is made of two reads: one at
// NEW that must succeed and one at OLD that must stay silent.
Confirmation confirm(Exchange &exchange, std::uint8_t oldAddress, std::uint8_t newAddress, int retries)
{
    Confirmation c;
    // What the sensor says it is: the address read's station byte, whatever
    // NEW is (a read at 250 is answered by anyone).
    const LoneSensor lone = loneSensor(exchange, retries);
    if (lone.address) {
        c.readBack = *lone.address;
        c.ok = c.readBack == newAddress;
        if (!c.ok)
            c.failure = QStringLiteral("the change was answered, but the sensor still gives address %1, not %2")
                            .arg(c.readBack)
                            .arg(newAddress);
        return c;
    }
    // With NEW at 250 on a shared line the two reads below would prove nothing, since every sensor
    // answers there. The same exit serves a lone-sensor read that failed for a reason other than a
    // crowd.
    if (!lone.many || newAddress == ht7250::ServiceStation) {
        c.failure = QStringLiteral("the change was answered, but could not be confirmed: %1").arg(lone.failure);
        return c;
    }
    // More than one sensor on the line: NEW must answer, and OLD no more.
    const Outcome atNew = exchange.send(readingRequest(newAddress), retries);
    // Only plain silence counts as gone. A damaged reply at OLD still means that something answers
    // there, so it does not confirm the change.
    const Outcome atOld = exchange.send(readingRequest(oldAddress), retries);
    c.ok = atNew.ok() && atOld.kind == Outcome::NoAnswer;
    // No address byte was compared on this path: the value is inferred from who answered, not read
    // from the sensor.
    c.readBack = c.ok ? newAddress : oldAddress;
    if (!c.ok)
        c.failure = atNew.ok() ? QStringLiteral("the change was answered, but station %1 still answers too").arg(oldAddress)
                               : exchangeFailure(exchange.port(), QStringLiteral("the change was answered; the read at station %1")
                                                              .arg(newAddress),
                                                 atNew);
    return c;
}

} // namespace

// Without --set this reads and prints the address; with --set it goes on to the change and its
// confirmation. Options are checked first, then the port is opened, then the lone-sensor test
// decides whether station 250 may be used.
int runAddress(const QStringList &args)
{
    CommandLine line(QStringLiteral("address"), QStringLiteral("--port P [--rate R] [--set NEW [--station OLD]] [--json]"),
                     QStringLiteral("Reads the sensor's bus address through station 250, which every sensor\n"
                                    "answers with its own, and says it only when one sensor alone answers. With\n"
                                    "--set it asks the sensor at OLD (or at the address just read) to take NEW,\n"
                                    "and confirms by what the sensor then gives as its address."));
    line.addPort();
    line.addRate();
    line.add({QStringLiteral("set"), QStringLiteral("NEW"), QStringLiteral("the new address, 1 to 250")});
    line.add({QStringLiteral("station"), QStringLiteral("OLD"),
              QStringLiteral("with --set: the sensor's address now, 1 to 255 (default: the address read); 250 only "
                             "with one sensor on the line")});
    line.addJson();
    line.addExchange(1);
    line.addNotes(QStringLiteral("With --json one object: port, device, rate and address; after --set old, new,\n"
                                 "read_back and warning (a damaged echo).\n"));
    if (const auto end = line.parse(args, 0, 0))
        return *end;
    // --station alone would have no effect on a plain read, which goes through 250, hence the
    // refusal that follows.
    const bool change = line.isSet(QStringLiteral("set"));
    if (line.isSet(QStringLiteral("station")) && !change)
        return line.refuse(QStringLiteral("--station goes with --set"));
    // Both are checked before anything goes out; without OLD the address
    // read stands for it. OLD is any address byte, as the window takes it.
    std::uint8_t newAddress = 0, oldAddress = 0;
    if (change) {
        const auto n = line.wholeNumber(QStringLiteral("set"), ht7250::MinAddress, ht7250::MaxAddress);
        if (!n)
            return Usage;
        newAddress = std::uint8_t(*n);
    }
    // Left at 0 when the option is absent. That can stand for "not given" because the accepted
    // range starts above it.
    if (line.isSet(QStringLiteral("station"))) {
        const auto o = line.wholeNumber(QStringLiteral("station"), ht7250::MinAddress, 255);
        if (!o)
            return Usage;
        oldAddress = std::uint8_t(*o);
    }

    Port port(resolvePort(line.ports().front()), line.wire().rs485);
    Exchange exchange(port, line.wire());
    if (const int code = openPort(port, line.rate()))
        return code;
    // Holds the fields both JSON answers begin with. Each call builds a new object, and the rate
    // is taken from the port, so it is called only after the port is open.
    const auto base = [&] {
        JsonLine json;
        json.string(QStringLiteral("port"), port.name().name)
            .string(QStringLiteral("device"), port.name().device)
            .number(QStringLiteral("rate"), port.rate());
        return json;
    };
    // Every sensor on the line takes what goes to 250: the change goes
    // there only when one sensor alone answers it.
    if (oldAddress == 0 || oldAddress == ht7250::ServiceStation) {
        const LoneSensor lone = loneSensor(exchange, line.retries());
        if (!lone.address)
            return fail(Failed, lone.failure
                                    + (oldAddress == ht7250::ServiceStation
                                           ? QStringLiteral("; --station 250 reaches every sensor on the line, nothing sent")
                                           : QString()));
        // Only a missing OLD is filled in from the sensor. With --station 250 the request still
        // goes to 250, and 250 is also what the output gives as the old address.
        if (oldAddress == 0) {
            oldAddress = *lone.address;
            if (!line.json())
                printOut(QStringLiteral("%1, %2 baud: address %3").arg(port.name().label()).arg(port.rate()).arg(oldAddress));
            else if (!change)
                printOut(base().number(QStringLiteral("address"), oldAddress).text());
        }
    }
    // A plain read ends here. Since --station needs --set, OLD was 0 and the address has been read
    // and printed above.
    if (!change)
        return Done;

    Ask ask;
    ask.retries = line.retries();
    ask.retry = Ask::Retry::OnSilence; // a damaged echo may have taken: the confirmation decides
    const Outcome echo = exchange.send(modbus::addressChangeRequest(oldAddress, newAddress), ask);
    // A damaged echo passes on to confirm(), because the sensor may have acted on the request; any
    // other failure ends the command here.
    if (!echo.ok() && !echo.damaged())
        return fail(Failed, exchangeFailure(port, QStringLiteral("the address change at station %1").arg(oldAddress), echo));
    // Empty when the echo came back whole; the code below uses that emptiness as the test for
    // whether there is anything to warn of.
    const QString warning =
        echo.damaged() ? QStringLiteral("the echo of the change came damaged (%1)").arg(echo.cause()) : QString();
    const Confirmation c = confirm(exchange, oldAddress, newAddress, line.retries());
    // The damaged echo is put in front of the failure, so that one message carries both facts.
    if (!c.ok)
        return fail(Failed, (warning.isEmpty() ? QString() : warning + QStringLiteral("; ")) + c.failure);
    if (!warning.isEmpty())
        warn(warning + QStringLiteral("; the sensor gives its new address"));
    if (line.json()) {
        // The address read before the change is not printed in JSON mode, so the output remains a
        // single object.
        JsonLine json = base();
        json.number(QStringLiteral("old"), oldAddress).number(QStringLiteral("new"), newAddress).number(QStringLiteral("read_back"), c.readBack);
        if (warning.isEmpty())
            json.null(QStringLiteral("warning"));
        else
            json.string(QStringLiteral("warning"), warning);
        printOut(json.text());
    } else {
        printOut(QStringLiteral("address changed from %1 to %2; the sensor gives %3").arg(oldAddress).arg(newAddress).arg(c.readBack));
    }
    return Done;
}

} // namespace cli
