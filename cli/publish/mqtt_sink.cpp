/*
 * Turns reads and changes of availability into MQTT messages and brings the broker up to date
 * after a connect. reading() and availability() store what they publish, and publishAll() sends
 * the stored values again. Their callers hold the dispatch lock, and the slots take it around
 * publishAll(), so that online_ and lastState_ do not change while they are being sent.
 */
#include "mqtt_sink.h"

#include <QTimer>

#include "output.h"
#include "report.h"

namespace publish {

namespace {
// How long a first connect may take before stderr says the broker is not there yet.
constexpr int SilentStartMs = 5000;
} // namespace

MqttSink::MqttSink(const Rig &rig, MqttNames names, MqttSettings settings, std::mutex &dispatch)
    : rig_(rig), dispatch_(dispatch), names_(std::move(names))
{
    broker_ = QStringLiteral("%1:%2").arg(settings.host).arg(settings.port);
    // Taken from names_, since the parameter was moved from above, and set before the settings are
    // moved into the client.
    settings.will = statusMessage(names_, false);
    client_ = std::make_unique<MqttClient>(std::move(settings));
    // Both lists are indexed like rig.sensors; a sensor counts as offline until availability()
    // says otherwise.
    online_ = QList<bool>(rig.sensors.size(), false);
    lastState_ = QList<MqttMessage>(rig.sensors.size());
    connect(client_.get(), &MqttClient::connectedToBroker, this, &MqttSink::onConnected);
    connect(client_.get(), &MqttClient::disconnectedFromBroker, this, &MqttSink::onDisconnected);
    connect(client_.get(), &MqttClient::received, this, &MqttSink::onReceived);
}

MqttSink::~MqttSink() = default;

QString MqttSink::brokerName() const { return broker_; }

bool MqttSink::start(QString *error)
{
    if (!client_->start(error))
        return false;
    // Goes through onDisconnected() so that awaySaid_ is set and the later connect is reported
    // too. With `this` as context the timer does nothing once the sink is gone.
    QTimer::singleShot(SilentStartMs, this, [this] {
        if (!everConnected_ && !awaySaid_)
            onDisconnected(QStringLiteral("no answer yet"));
    });
    return true;
}

void MqttSink::onConnected()
{
    // A first connect with no trouble before it says nothing.
    if (awaySaid_ || everConnected_)
        cli::warn(QStringLiteral("MQTT broker %1 connected").arg(broker_));
    everConnected_ = true;
    awaySaid_ = false;
    if (names_.discovery)
        client_->subscribe(names_.homeAssistantStatus());
    const std::lock_guard<std::mutex> lock(dispatch_);
    publishAll();
}

void MqttSink::onDisconnected(const QString &why)
{
    // One warning per outage: failed retries stay silent until onConnected() clears the flag.
    if (awaySaid_)
        return;
    awaySaid_ = true;
    cli::warn(QStringLiteral("MQTT broker %1: %2; polling goes on, the broker is tried again at most %3 s apart")
                  .arg(broker_, why)
                  .arg(MqttClient::MaxBackOffS));
}

void MqttSink::onReceived(const QString &topic, const QByteArray &payload)
{
    if (names_.discovery && topic == names_.homeAssistantStatus() && payload == "online") {
        const std::lock_guard<std::mutex> lock(dispatch_);
        publishAll();
    }
}

void MqttSink::publishAll()
{
    client_->publish(statusMessage(names_, true));
    for (qsizetype i = 0; i < rig_.sensors.size(); ++i) {
        const Sensor &s = rig_.sensors[i];
        // The config goes ahead of the values: the state is not retained, so Home Assistant would
        // miss one sent before it knows the entity.
        if (names_.discovery)
            for (const MqttMessage &m : discoveryMessages(names_, s))
                client_->publish(m);
        client_->publish(availabilityMessage(names_, s, online_[i]));
        if (!lastState_[i].topic.isEmpty())
            client_->publish(lastState_[i]);
    }
}

void MqttSink::reading(const StationRead &read)
{
    if (!read.ok())
        return;
    // The buffer is reused from read to read and the call below appends to it.
    stamp_.clear();
    cli::appendLocalTimeStamp(stamp_, read.time);
    // Stored before the publish, whose result is not looked at: a read made while the broker is
    // away goes out with the next publishAll().
    lastState_[read.sensor] = stateMessage(names_, rig_.sensors[read.sensor],
                                           QString::fromLatin1(stamp_.data(), qsizetype(stamp_.size())), read.reading);
    client_->publish(lastState_[read.sensor]);
}

void MqttSink::availability(int sensor, bool online)
{
    online_[sensor] = online;
    client_->publish(availabilityMessage(names_, rig_.sensors[sensor], online));
}

// Said explicitly, because a broker drops the last will after a regular disconnect.
void MqttSink::finish() { client_->finish(statusMessage(names_, false), FinishMs); }

} // namespace publish
