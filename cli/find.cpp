// ht7250 find: sensors whose rate and address are unknown.
#include <QList>

#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "exit_codes.h"
#include "output.h"
#include "port.h"
#include "port_open.h"
#include "progress_line.h"
#include "report.h"

namespace cli {

namespace {

// This sensor's addresses; the last is the service station too.
constexpr int FirstBusStation = ht7250::MinAddress;
constexpr int LastBusStation = ht7250::MaxAddress;

class Finder
{
public:
    explicit Finder(const CommandLine &line) : line_(line) {}

    // The sensors on one port; false when it could not be opened. Where
    // it could not, or none answered, *nothing says so.
    bool search(const PortName &name, QString *nothing);
    int found() const { return found_; }

private:
    // The address read to 250 at the port's rate: whether anything came.
    bool askAddress(Exchange &exchange);
    void scanBus(Exchange &exchange);
    // Reads the station at the port's rate and prints it; true when it
    // answered. Quiet, as in a scan, it says nothing of a station that did not.
    bool confirm(Exchange &exchange, std::uint8_t station, bool quiet, const Ask &ask);

    const CommandLine &line_;
    int found_ = 0;
    ProgressLine progress_;
};

bool Finder::search(const PortName &name, QString *nothing)
{
    Port port(name, line_.wire().rs485);
    Exchange exchange(port, line_.wire());
    const QList<int> rates = line_.isSet(QStringLiteral("rate")) ? QList<int>{line_.rate()}
                                                                 : QList<int>(ht7250::RateSearchOrder.begin(), ht7250::RateSearchOrder.end());
    if (!port.open(rates.front())) {
        // Another port may have a sensor: the run goes on.
        *nothing = openFailureText(port);
        warn(*nothing);
        if (const QString advice = openAdvice(port); !advice.isEmpty())
            printErr(advice);
        return false;
    }
    const bool bus = line_.isSet(QStringLiteral("bus"));
    const int before = found_;
    QList<int> answered;
    for (int rate : rates) {
        port.setRate(rate);
        if (bus && line_.isSet(QStringLiteral("rate"))) {
            answered << rate; // scanned whatever the service station says
            break;
        }
        if (askAddress(exchange)) {
            answered << rate;
            if (!bus && found_ > before)
                break; // one sensor behind the port, found
        }
        if (!port.isOpen())
            return true;
    }
    if (bus) {
        for (int rate : answered) {
            port.setRate(rate);
            scanBus(exchange);
        }
    }
    if (found_ == before) {
        QStringList tried;
        for (int rate : bus ? answered : rates)
            tried << QString::number(rate);
        *nothing = tried.isEmpty() ? QStringLiteral("%1: nothing answered station 250").arg(name.label())
                                   : QStringLiteral("%1: no sensor answered at %2 baud").arg(name.label(), tried.join(QStringLiteral(", ")));
        warn(*nothing);
    }
    return true;
}

bool Finder::askAddress(Exchange &exchange)
{
    const Outcome o = exchange.send(modbus::addressReadRequest(), line_.retries());
    const QString busHint = line_.isSet(QStringLiteral("bus")) ? QString() : QStringLiteral(" (--bus reads every address)");
    if (o.ok()) {
        const auto station = sensorAddress(o.reply);
        if (!station) {
            warn(QStringLiteral("%1, %2 baud: station 250 answered for address %3, which no sensor has: more "
                                    "than one sensor on the line, or noise%4")
                         .arg(exchange.port().name().label())
                         .arg(exchange.port().rate())
                         .arg(std::uint8_t(o.reply[0]))
                         .arg(busHint));
        } else if (!line_.isSet(QStringLiteral("bus"))) {
            confirm(exchange, *station, false, Ask{line_.retries()}); // with --bus the scan lists it
        }
        return true;
    }
    if (o.kind == Outcome::NoAnswer || o.kind == Outcome::Interrupted)
        return false;
    if (o.kind == Outcome::NoSoundFrame || o.kind == Outcome::BadCrc || o.kind == Outcome::ShortReply) {
        warn(QStringLiteral("%1, %2 baud: %3 bytes but no sound frame (%4): more than one sensor on the "
                                "line, or noise%5")
                     .arg(exchange.port().name().label())
                     .arg(exchange.port().rate())
                     .arg(o.received.size())
                     .arg(o.cause(), busHint));
        return true;
    }
    warn(exchangeFailure(exchange.port(), QStringLiteral("the address read to station 250"), o));
    return o.kind != Outcome::PortLost;
}

bool Finder::confirm(Exchange &exchange, std::uint8_t station, bool quiet, const Ask &ask)
{
    const Outcome o = exchange.send(readingRequest(station), ask);
    if (!o.ok()) {
        if (!quiet)
            warn(exchangeFailure(exchange.port(), QStringLiteral("station %1 gave its address but not its registers").arg(station), o));
        return false;
    }
    const Source from{exchange.port().name(), exchange.port().rate(), station};
    const Reading r = readingFrom(o.reply);
    progress_.clear();
    printOut(line_.json() ? readingJson(from, r).text() : readingLine(from, r));
    ++found_;
    return true;
}

void Finder::scanBus(Exchange &exchange)
{
    // Most addresses have nobody: their silence is known once the first
    // byte is overdue, long before a whole reply's time-out; an address
    // where bytes came but no sound frame is asked once more.
    Ask ask;
    ask.retries = line_.retries();
    ask.retry = Ask::Retry::OnBytes;
    ask.firstByteMs = exchange.firstByteFor(readingRequest(FirstBusStation));
    for (int station = FirstBusStation; station <= LastBusStation && exchange.port().isOpen(); ++station) {
        progress_.show(QStringLiteral("%1, %2 baud: station %3 of %4")
                           .arg(exchange.port().name().label())
                           .arg(exchange.port().rate())
                           .arg(station)
                           .arg(LastBusStation));
        if (station != ht7250::ServiceStation) {
            confirm(exchange, std::uint8_t(station), true, ask);
            continue;
        }
        // Every sensor answers 250: only the address read's own word, its
        // station byte, says that one has that address.
        const Outcome o = exchange.send(modbus::addressReadRequest(), ask);
        if (o.ok() && std::uint8_t(o.reply[0]) == ht7250::ServiceStation)
            confirm(exchange, ht7250::ServiceStation, true, Ask{line_.retries()});
    }
    progress_.clear();
}

} // namespace

int runFind(const QStringList &args)
{
    CommandLine line(QStringLiteral("find"), QStringLiteral("[--port P]... [--bus] [--rate R] [--json]"),
                     QStringLiteral("Looks for sensors whose rate and address are unknown. On each port it tries\n"
                                    "%1 baud: at each it asks station 250, which every\n"
                                    "sensor answers with its own address, and reads the sensor found there.")
                         .arg(rateList(QStringLiteral(" and "), true)));
    line.addPort(CommandLine::PortUse::Repeatable);
    line.add({QStringLiteral("bus"), {},
              QStringLiteral("then read stations 1 to 250 at each rate that answered (or at --rate): every "
                             "sensor on a shared line; 250 counts where the address read names it")});
    line.addRate(QStringLiteral("try this rate only: ") + rateList());
    line.addJson();
    line.addExchange(1);
    if (const auto end = line.parse(args, 0, 0))
        return *end;

    QList<PortName> ports;
    for (const QString &p : line.ports())
        ports << resolvePort(p);
    if (ports.isEmpty()) {
        for (const MappedPort &m : mappedPorts())
            ports << m.port;
        if (ports.isEmpty())
            return fail(NoPort, QStringLiteral("no COM number has a device behind it; give --port"));
    }
    Finder finder(line);
    int opened = 0;
    QString last; // what the last port without a sensor said
    for (const PortName &port : ports) {
        QString none;
        if (finder.search(port, &none))
            ++opened;
        if (!none.isEmpty())
            last = none;
    }
    if (finder.found() > 0)
        return Done;
    if (ports.size() > 1)
        last = opened == 0 ? QStringLiteral("none of the %1 ports could be opened").arg(ports.size())
                           : QStringLiteral("no sensor on the %1 ports").arg(ports.size());
    return failSaid(opened == 0 ? NoPort : Failed, last);
}

} // namespace cli
