#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

#include "metrics_server.h"
#include "mqtt_client.h"
#include "mqtt_messages.h"
#include "poller.h"
#include "rig.h"

class QEventLoop;
class QThread;

namespace publish {

class Metrics;
class MqttSink;
class Sink;
class StdoutSink;

struct PublishSettings {
    Rig rig;
    PollOptions poll;
    bool json = false;
    std::optional<MqttNames> mqttNames; // with mqtt
    MqttSettings mqtt;
    std::optional<ListenAddress> metrics;
};

// The run of `ht7250 publish`: a poller a line, each on its thread, which
// hands its reads to the outputs itself, one thread at a time. Ends on
// Ctrl-C or SIGTERM; at the start, when no port at all could be opened.
class Publisher : public QObject
{
    Q_OBJECT
public:
    explicit Publisher(PublishSettings settings);
    ~Publisher() override;
    // The exit code.
    int run();

private:
    void onStarted(int port, const QString &failure, const QString &hint);
    void onLost(int port);
    void onBack(int port);
    void onRead(const StationRead &read);
    void onAvailability(int sensor, bool online);
    void stopPollers();
    QString label(int port) const;

    PublishSettings s_;
    // Held by whoever calls the outputs: a poller with a read, the main
    // thread when the broker connects.
    std::mutex dispatch_;
    QList<Sink *> sinks_;
    std::unique_ptr<StdoutSink> stdout_;
    std::unique_ptr<Metrics> metrics_;
    std::unique_ptr<MetricsServer> server_;
    std::unique_ptr<MqttSink> mqtt_;
    QList<Poller *> pollers_;
    QList<QThread *> threads_;
    int startedPorts_ = 0, openedPorts_ = 0;
    QList<bool> portDown_;      // lost, or not opened at the start
    QList<bool> neverOpened_;
    QList<bool> wasOnline_;     // of each sensor, for the messages
    QList<QString> lastCause_;
    QList<QString> openFailure_, openHint_;
    QEventLoop *loop_ = nullptr;
    bool stopping_ = false;
    int exit_ = 0;
};

} // namespace publish
