#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <mutex>
#include <string>

#include "rig.h"
#include "sink.h"

namespace publish {

// The rig's figures in Prometheus's text exposition format: the values of
// each sensor while it is online, whether its last read answered, its
// reads and failures by cause, the time of its last sound read and how
// long its reads take. A sensor that has not answered yet shows only
// ht7250_up 0 and its counters.
class Metrics : public Sink
{
public:
    // The upper bounds of the read-duration histogram's buckets, in seconds.
    static constexpr std::array<double, 9> Buckets{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};

    Metrics(const Rig &rig, QString node);
    void reading(const StationRead &read) override;
    void availability(int sensor, bool online) override;

    // The whole text, as /metrics serves it; from any thread.
    std::string exposition() const;

private:
    struct PerSensor {
        bool online = false;
        bool up = false;
        bool answered = false;
        cli::Reading last;
        double lastSoundRead = 0; // seconds since the epoch
        long long reads = 0;
        QList<long long> failures; // by cause, as Causes orders them
        std::array<long long, Buckets.size()> buckets{}; // not cumulative
        double durationSum = 0;
    };
    mutable std::mutex mutex_; // the reads come on the pollers' threads, the scrapes on the server's
    const Rig &rig_;
    QString node_;
    QList<PerSensor> sensors_;
    QList<QByteArray> labels_; // node, port and station of each sensor
};

} // namespace publish
