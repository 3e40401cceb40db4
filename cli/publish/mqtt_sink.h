#pragma once
#include <QList>
#include <QObject>
#include <memory>
#include <mutex>
#include <string>

#include "mqtt_client.h"
#include "mqtt_messages.h"
#include "rig.h"
#include "sink.h"

namespace publish {

// The reads to the broker: the status with its last will, each sensor's
// availability and state, and Home Assistant's discovery configs. On each
// connect, and when Home Assistant says it is online, the status, the
// availability, the configs and the last state of each sensor go again.
// A broker that is away loses no poll: the reads go on, and stderr says
// once that it is away and once that it is back.
class MqttSink : public QObject, public Sink
{
    Q_OBJECT
public:
    // How long a clean stop waits for the broker to take "offline".
    static constexpr int FinishMs = 500;

    // `dispatch` is the lock the callers of reading() and availability()
    // hold: what the broker's connection does here takes it too.
    MqttSink(const Rig &rig, MqttNames names, MqttSettings settings, std::mutex &dispatch);
    ~MqttSink() override;

    bool start(QString *error);
    void reading(const StationRead &read) override;
    void availability(int sensor, bool online) override;
    // "offline" on the status, then disconnect.
    void finish();

    // host:port, as the messages name the broker.
    QString brokerName() const;

private:
    void onConnected();
    void onDisconnected(const QString &why);
    void onReceived(const QString &topic, const QByteArray &payload);
    void publishAll();

    const Rig &rig_;
    std::mutex &dispatch_;
    MqttNames names_;
    QString broker_;
    std::unique_ptr<MqttClient> client_;
    QList<bool> online_;
    QList<MqttMessage> lastState_; // empty topic: none yet
    bool everConnected_ = false;
    bool awaySaid_ = false;
    std::string stamp_;
};

} // namespace publish
