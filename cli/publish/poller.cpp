#include "poller.h"

#include <QElapsedTimer>
#include <QTimer>

#include "interrupt.h"
#include "port_open.h"
#include "reading.h"

namespace publish {

const char *causeLabel(cli::Outcome::Kind kind)
{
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

struct Poller::Pause {
    cli::LoopWait wait;
};

Poller::Poller(const Rig &rig, int port, PollOptions options)
    : rig_(rig), port_(port), options_(options)
{
    qRegisterMetaType<publish::StationRead>();
    for (qsizetype i = 0; i < rig.ports[port].sensors.size(); ++i)
        health_.append(StationHealth());
}

Poller::~Poller() = default;

void Poller::stop()
{
    stop_ = true;
    QMetaObject::invokeMethod(this, [this] {
        if (pause_)
            pause_->wait.endFromElsewhere();
    }, Qt::QueuedConnection);
}

bool Poller::stopped() const
{
    return stop_ || cli::Interrupt::instance().requested();
}

bool Poller::pause(qint64 ms)
{
    if (stopped())
        return false;
    if (ms <= 0)
        return true;
    Pause p;
    pause_ = &p;
    timer_->start(int(ms));
    p.wait.run();
    timer_->stop();
    pause_ = nullptr;
    return !stopped();
}

void Poller::run()
{
    // Made here, so that the port and the timers belong to this thread.
    const RigPort &line = rig_.ports[port_];
    session_ = std::make_unique<cli::Session>(line.port, options_.session);
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (pause_)
            pause_->wait.end();
    });
    connect(&cli::Interrupt::instance(), &cli::Interrupt::raised, timer_.get(), [this] {
        if (pause_)
            pause_->wait.endFromElsewhere();
    });

    const bool opened = session_->open(line.rate);
    emit started(port_, opened ? QString() : cli::openFailureText(*session_), opened ? QString() : cli::openAdvice(*session_));
    while (!stopped()) {
        if (!session_->isOpen()) {
            if (!pause(ReopenMs))
                break;
            if (!session_->open(line.rate))
                continue;
            emit back(port_);
        }
        // Rounds on a grid of the interval from the first; a round that
        // overruns its slot moves the next to the next free one.
        QElapsedTimer grid;
        grid.start();
        for (long long n = 0; !stopped(); ++n) {
            if (!round(n)) {
                portLost();
                break;
            }
            if (options_.intervalMs > 0) {
                const qint64 next = (grid.elapsed() / options_.intervalMs + 1) * options_.intervalMs;
                if (!pause(next - grid.elapsed()))
                    break;
            }
        }
    }
    session_.reset();
    timer_.reset();
    emit finished(port_);
}

bool Poller::round(long long n)
{
    const RigPort &line = rig_.ports[port_];
    for (qsizetype i = 0; i < line.sensors.size() && !stopped(); ++i) {
        StationHealth &health = health_[i];
        if (!health.due(n))
            continue;
        const Sensor &sensor = rig_.sensors[line.sensors[i]];
        StationRead r;
        r.sensor = line.sensors[i];
        r.time = std::chrono::system_clock::now();
        QElapsedTimer took;
        took.start();
        const cli::Outcome o = session_->exchange(cli::readingRequest(std::uint8_t(sensor.station)), options_.retries);
        r.seconds = double(took.nsecsElapsed()) / 1e9;
        if (o.kind == cli::Outcome::Interrupted)
            return true;
        r.kind = o.kind;
        if (o.ok())
            r.reading = cli::readingFrom(o.reply);
        else
            r.cause = o.cause();
        emit read(r);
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
    for (qsizetype i = 0; i < line.sensors.size(); ++i)
        if (health_[i].portLost() == StationHealth::Change::Offline)
            emit availability(line.sensors[i], false);
}

} // namespace publish
