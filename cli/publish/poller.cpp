/*
 * Polls the sensors of one serial port in rounds and reports by signals. run() opens the port,
 * calls round() at the set interval, and after a loss waits and opens the port again, until the
 * poller's stop or Ctrl-C ends it. round() asks each sensor that is due and lets its StationHealth
 * decide whether its availability has changed. health_ is indexed by the place in the port's own
 * list, while the signals carry the sensor's index in the whole rig.
 */
#include "poller.h"

#include <QElapsedTimer>

#include "interrupt.h"
#include "port.h"
#include "port_open.h"
#include "reading.h"

namespace publish {

const char *causeLabel(cli::Outcome::Kind kind)
{
    // Without a default the compiler can warn of a kind that is not handled; the return at the end
    // is for a value outside the enumerators.
    switch (kind) {
    case cli::Outcome::Answer: return "";
    case cli::Outcome::NoAnswer: return "no_answer";
    case cli::Outcome::ShortReply: return "short_reply";
    case cli::Outcome::BadCrc: return "bad_crc";
    case cli::Outcome::NoSoundFrame: return "no_sound_frame";
    case cli::Outcome::Exception: return "exception";
    case cli::Outcome::PortLost: return "port_lost";
    case cli::Outcome::Interrupted: return "interrupted";
    }
    return "";
}

Poller::Poller(const Rig &rig, int port, PollOptions options)
    : rig_(rig), port_(port), options_(options)
{
    // Qt needs the type registered to queue the read() signal to a receiver on another thread.
    qRegisterMetaType<publish::StationRead>();
    for (qsizetype i = 0; i < rig.ports[port].sensors.size(); ++i)
        health_.append(StationHealth());
}

Poller::~Poller() = default;

bool Poller::stopped() const
{
    return stop_.raised() || cli::Interrupt::instance().requested();
}

bool Poller::pause(qint64 ms)
{
    // False tells the caller to leave its loop.
    return !stopped() && stop_.pause(int(ms));
}

void Poller::run()
{
    const RigPort &line = rig_.ports[port_];
    // The poller's stop ends its waits; Ctrl-C stops the run, which stops it.
    cli::Port port(line.port, options_.wire.rs485);
    cli::Exchange exchange(port, options_.wire, stop_);
    const bool opened = port.open(line.rate);
    // Emitted whether or not the port opened; empty texts mean that it did. After a failure the
    // loop below treats the port like one that was lost and keeps trying.
    emit started(port_, opened ? QString() : cli::openFailureText(port), opened ? QString() : cli::openAdvice(port));
    while (!stopped()) {
        if (!port.isOpen()) {
            if (!pause(ReopenMs))
                break;
            // Another failure is not reported; the next try comes after a further ReopenMs.
            if (!port.open(line.rate))
                continue;
            emit back(port_);
        }
        // Rounds on a grid of the interval from the first; a round that
        // overruns its slot moves the next to the next free one.
        QElapsedTimer grid;
        grid.start();
        for (long long n = 0; !stopped(); ++n) {
            if (!round(exchange, n)) {
                portLost();
                // Leaves the inner loop alone; the outer one then looks at the port again, and a
                // reopened port starts a new grid.
                break;
            }
            // With an interval of 0 the rounds follow each other without a pause, and the division
            // below is not reached.
            if (options_.intervalMs > 0) {
                // At 1000 ms, a round done at 300 gives 1000 and a wait of 700; one done at 2300
                // gives 3000, and the slots at 1000 and 2000 are passed over.
                const qint64 next = (grid.elapsed() / options_.intervalMs + 1) * options_.intervalMs;
                if (!pause(next - grid.elapsed()))
                    break;
            }
        }
    }
    port.close();
    emit finished(port_);
}

// False means just that the port was lost. A stop returns true, and run() sees it by stopped().
bool Poller::round(cli::Exchange &exchange, long long n)
{
    const RigPort &line = rig_.ports[port_];
    for (qsizetype i = 0; i < line.sensors.size() && !stopped(); ++i) {
        StationHealth &health = health_[i];
        if (!health.due(n))
            continue;
        const Sensor &sensor = rig_.sensors[line.sensors[i]];
        StationRead r;
        r.sensor = line.sensors[i];
        // Taken before the request, so it is the time of asking; r.seconds below covers the
        // retries as well.
        r.time = std::chrono::system_clock::now();
        QElapsedTimer took;
        took.start();
        const cli::Outcome o = exchange.send(cli::readingRequest(std::uint8_t(sensor.station)), options_.retries);
        r.seconds = double(took.nsecsElapsed()) / 1e9;
        // A read cut off by the stop says nothing about the sensor, so it is neither reported nor
        // counted in its health.
        if (o.kind == cli::Outcome::Interrupted)
            return true;
        r.kind = o.kind;
        if (o.ok())
            r.reading = cli::readingFrom(o.reply);
        else
            r.cause = o.cause();
        emit read(r);
        // Not recorded for this sensor alone: run() calls portLost(), which deals with all the
        // sensors on the line.
        if (o.kind == cli::Outcome::PortLost)
            return false;
        switch (health.record(o.ok(), n)) {
        case StationHealth::Change::Online: emit availability(r.sensor, true); break;
        case StationHealth::Change::Offline: emit availability(r.sensor, false); break;
        case StationHealth::Change::None: break;
        }
    }
    return true;
}

void Poller::portLost()
{
    emit lost(port_);
    const RigPort &line = rig_.ports[port_];
    // Includes sensors not asked in this round; those whose health reports no change to Offline
    // get no signal.
    for (qsizetype i = 0; i < line.sensors.size(); ++i)
        if (health_[i].portLost() == StationHealth::Change::Offline)
            emit availability(line.sensors[i], false);
}

} // namespace publish
