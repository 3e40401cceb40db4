#pragma once
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "rig.h"
#include "exchange.h"
#include "stop.h"
#include "station_health.h"
#include "station_read.h"

namespace cli {
class Port;
}

namespace publish {

struct PollOptions {
    int intervalMs = 5000; // from the start of one round to the next; 0: back to back
    int retries = 0;
    cli::WireOptions wire;
};

// One line's poller, on a thread of its own so that a slow or dead line
// never holds up another: it opens the port, asks its stations in rounds,
// and hands each read on by signal. A port that cannot be
// opened, or goes away, is tried again once a second.
class Poller : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReopenMs = 1000;

    Poller(const Rig &rig, int port, PollOptions options);
    ~Poller() override;

    // Ends run() at once, a wait on the line or a pause too; from any thread.
    void stop() { stop_.raise(); }

public slots:
    // The polling loop, on the poller's thread, until stop() or Ctrl-C.
    void run();

signals:
    // The first open's outcome: "cannot open COM1 (...): <cause>" and what
    // to do about it, both empty when it opened.
    void started(int port, QString failure, QString hint);
    void lost(int port);
    void back(int port);
    void read(publish::StationRead read);
    void availability(int sensor, bool online);
    void finished(int port);

private:
    // Waits up to ms, or until stop(); false once stopped.
    bool pause(qint64 ms);
    bool stopped() const;
    // One round: true when the port stayed.
    bool round(cli::Exchange &exchange, long long n);
    void portLost();

    const Rig &rig_;
    const int port_;
    const PollOptions options_;
    QList<StationHealth> health_; // of the line's sensors, in order
    cli::Stop stop_;
};

} // namespace publish
