/*
 * Runs a rig: builds the outputs asked for, starts one poller a port on its own thread and waits
 * in an event loop until something ends the run. The pollers' signals call the handlers directly
 * on the pollers' threads, so the handlers share their state, the sinks and the exit code under
 * dispatch_. The main thread sets up the sinks and loop_ before any poller starts, and reads the
 * exit code after all have ended. A handler that wants the run to end posts a quit to the loop.
 */
#include "publisher.h"

#include <QEventLoop>
#include <QThread>

#include "console.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "metrics.h"
#include "mqtt_sink.h"
#include "report.h"
#include "stdout_sink.h"

namespace publish {

Publisher::Publisher(PublishSettings settings) : s_(std::move(settings))
{
    // The lists are sized once, by port or by sensor, and the handlers index them without a check;
    // the rig must not change afterwards.
    portDown_ = QList<bool>(s_.rig.ports.size(), false);
    neverOpened_ = QList<bool>(s_.rig.ports.size(), false);
    wasOnline_ = QList<bool>(s_.rig.sensors.size(), false);
    lastCause_ = QList<QString>(s_.rig.sensors.size());
    openFailure_ = QList<QString>(s_.rig.ports.size());
    openHint_ = QList<QString>(s_.rig.ports.size());
}

Publisher::~Publisher()
{
    stopPollers();
}

QString Publisher::label(int port) const { return s_.rig.ports[port].port.label(); }

int Publisher::run()
{
    // stdout carries the reads only when no other output was asked for, so stdout_ stays null
    // otherwise and onRead tests it first.
    if (!s_.mqttNames && !s_.metrics) {
        stdout_ = std::make_unique<StdoutSink>(s_.rig, s_.json);
        sinks_.append(stdout_.get());
    }
    if (s_.metrics) {
        metrics_ = std::make_unique<Metrics>(s_.rig, s_.mqttNames ? s_.mqttNames->node : s_.mqtt.clientId);
        // The callback uses metrics_, so the server must go first. The header declares it after
        // metrics_, and members are destroyed in reverse order.
        server_ = std::make_unique<MetricsServer>([this] { return metrics_->exposition(); });
        QString why;
        // Gives the port really taken, which matters when 0 was asked for: the line printed below
        // shows that one. 0 as the result means failure.
        const int port = server_->listen(*s_.metrics, &why);
        if (port == 0)
            return cli::fail(cli::WriteFailed, QStringLiteral("cannot serve /metrics at %1:%2: %3")
                                                   .arg(s_.metrics->urlHost())
                                                   .arg(s_.metrics->port)
                                                   .arg(why));
        cli::warn(QStringLiteral("serving http://%1:%2/metrics").arg(s_.metrics->urlHost()).arg(port));
        sinks_.append(metrics_.get());
    }
    if (s_.mqttNames) {
        mqtt_ = std::make_unique<MqttSink>(s_.rig, *s_.mqttNames, s_.mqtt, dispatch_);
        QString why;
        if (!mqtt_->start(&why))
            return cli::fail(cli::Usage, why);
        sinks_.append(mqtt_.get());
    }

    cli::Interrupt::instance().install();
    QEventLoop loop;
    connect(&cli::Interrupt::instance(), &cli::Interrupt::raised, &loop, &QEventLoop::quit);
    for (int p = 0; p < s_.rig.ports.size(); ++p) {
        // Made without a parent, since Qt does not move an object that has one to another thread.
        // stopPollers deletes it.
        auto *poller = new Poller(s_.rig, p, s_.poll);
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("poller %1").arg(s_.rig.ports[p].port.name));
        poller->moveToThread(thread);
        connect(thread, &QThread::started, poller, &Poller::run);
        // Handled on the poller's thread, one line at a time: a read costs no
        // wake-up of this one.
        connect(poller, &Poller::started, this, &Publisher::onStarted, Qt::DirectConnection);
        connect(poller, &Poller::lost, this, &Publisher::onLost, Qt::DirectConnection);
        connect(poller, &Poller::back, this, &Publisher::onBack, Qt::DirectConnection);
        connect(poller, &Poller::read, this, &Publisher::onRead, Qt::DirectConnection);
        connect(poller, &Poller::availability, this, &Publisher::onAvailability, Qt::DirectConnection);
        // Direct as well, and here needed to end: the QThread object belongs to the main thread,
        // which by then may be blocked in stopPollers, so a queued quit would never be delivered
        // and the wait never return.
        connect(poller, &Poller::finished, thread, &QThread::quit, Qt::DirectConnection);
        pollers_.append(poller);
        threads_.append(thread);
    }
    // Set before the threads start, because a port that fails at once makes onStarted use it.
    loop_ = &loop;
    for (QThread *t : threads_)
        t->start();
    loop.exec();
    // Goes before loop_ is cleared and MQTT finished: until its thread has ended, a poller may
    // still deliver a read or post to the loop.
    stopPollers();
    loop_ = nullptr;
    if (mqtt_)
        mqtt_->finish();
    return exit_;
}

void Publisher::stopPollers()
{
    // All are told to stop before the first wait, so the pollers wind down side by side. dispatch_
    // must not be held here, as a poller may need it to finish its read. The cleared lists make
    // the second call, from the destructor, do nothing.
    for (Poller *p : pollers_)
        p->stop();
    for (QThread *t : threads_) {
        t->wait();
        delete t;
    }
    threads_.clear();
    for (Poller *p : pollers_)
        delete p;
    pollers_.clear();
}

void Publisher::onStarted(int port, const QString &failure, const QString &hint)
{
    const std::lock_guard<std::mutex> lock(dispatch_);
    ++startedPorts_;
    if (failure.isEmpty())
        ++openedPorts_;
    else
        portDown_[port] = neverOpened_[port] = true;
    openFailure_[port] = failure;
    openHint_[port] = hint;
    // Only the last port to report goes on, so the messages come in port order and know the total.
    // With one of three ports failed, that one gets a warning and the run continues; with all
    // three failed, each is named and then the run fails.
    if (startedPorts_ < s_.rig.ports.size())
        return;
    // The first opens decide whether there is anything to do: with no port
    // at all, the run fails as every command does that cannot open its port.
    const int ports = int(s_.rig.ports.size());
    if (openedPorts_ == 0 && ports == 1) {
        exit_ = cli::fail(cli::NoPort, openFailure_[0], openHint_[0]);
    } else {
        for (int p = 0; p < ports; ++p) {
            if (openFailure_[p].isEmpty())
                continue;
            cli::warn(openFailure_[p] + (openedPorts_ > 0 ? QStringLiteral("; trying it again once a second") : QString()));
            if (!openHint_[p].isEmpty())
                cli::printErr(openHint_[p]);
        }
        if (openedPorts_ == 0)
            exit_ = cli::fail(cli::NoPort, QStringLiteral("none of the %1 ports could be opened").arg(ports));
    }
    // Queued, as the loop belongs to the main thread and may not be in exec() yet: a posted quit
    // waits for it, a direct one would be lost.
    if (openedPorts_ == 0)
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
}

void Publisher::onLost(int port)
{
    const std::lock_guard<std::mutex> lock(dispatch_);
    portDown_[port] = true;
    cli::warn(QStringLiteral("%1: port lost; trying it again once a second").arg(label(port)));
}

void Publisher::onBack(int port)
{
    const std::lock_guard<std::mutex> lock(dispatch_);
    cli::warn(neverOpened_[port] ? QStringLiteral("%1 is open").arg(label(port)) : QStringLiteral("%1 is back").arg(label(port)));
    portDown_[port] = neverOpened_[port] = false;
}

void Publisher::onRead(const StationRead &read)
{
    const std::lock_guard<std::mutex> lock(dispatch_);
    // Kept for the offline message, which onAvailability writes without having the read at hand.
    lastCause_[read.sensor] = read.cause;
    for (Sink *sink : sinks_)
        sink->reading(read);
    // A stdout that cannot take the lines ends the run (exit 4, or quietly
    // where its reader went away).
    if (stdout_ && !stdout_->ok() && !stopping_) {
        stopping_ = true;
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
    }
}

void Publisher::onAvailability(int sensor, bool online)
{
    const std::lock_guard<std::mutex> lock(dispatch_);
    const Sensor &s = s_.rig.sensors[sensor];
    // While the port is down its own message has said enough, so its sensors are not listed one by
    // one. The sinks below are still told of each.
    if (!portDown_[s.port]) {
        if (!online)
            cli::warn(QStringLiteral("%1 offline: %2 %3 times in a row; asked every %4th round from now on")
                    .arg(s.name, lastCause_[sensor])
                    .arg(StationHealth::MissesToOffline)
                    .arg(StationHealth::OfflineEvery));
        else if (wasOnline_[sensor])
            cli::warn(QStringLiteral("%1 online again").arg(s.name));
    }
    // Set after the message above, so a sensor's first time online passes without one and only a
    // return is reported.
    if (online)
        wasOnline_[sensor] = true;
    for (Sink *sink : sinks_)
        sink->availability(sensor, online);
}

} // namespace publish
