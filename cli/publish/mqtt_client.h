#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "mqtt_messages.h"

struct mosquitto;
struct mosquitto_message;

namespace publish {

struct MqttSettings {
    QString host;
    int port = 1883;
    QString user;          // empty: none
    QByteArray password;   // never on the command line, never in a message
    QString caFile;        // empty: no TLS
    QString clientId;
    MqttMessage will;
    int keepAliveS = 30;
};

// A connection to the broker by libmosquitto, on a network thread of our
// own: the last will, TLS, and a connection tried again for as long as it
// runs, at most MaxBackOffS apart, whether the broker was away at the start,
// refused it, failed the TLS handshake or went away later. The signals come
// on the owner's thread.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxBackOffS = 30;

    explicit MqttClient(MqttSettings settings);
    ~MqttClient() override;

    // Sets up and starts connecting; false with *error for settings the
    // library refuses (not for a broker that cannot be reached).
    bool start(QString *error);
    bool connected() const { return connected_; }
    // False when it could not go (not connected, or refused). From any thread.
    bool publish(const MqttMessage &message);
    bool subscribe(const QString &topic);
    // Publishes `last`, waits up to ms for the broker to take it, then
    // disconnects and ends the network thread.
    void finish(const MqttMessage &last, int ms);

signals:
    void connectedToBroker();
    // The broker refused (why says so), could not be reached, or went away.
    void disconnectedFromBroker(QString why);
    void received(QString topic, QByteArray payload);

private:
    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onPublish(mosquitto *, void *self, int mid);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    // The network thread: connect, run the connection (libmosquitto's loop
    // reconnects by itself after a broker that went away), and after what
    // its loop gives up on (TLS, a refusal) wait and connect again.
    void run();

    MqttSettings settings_;
    mosquitto *mosq_ = nullptr;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    // The network thread's back-off, cut short by finish(), and its end.
    std::mutex runMutex_;
    std::condition_variable runChanged_;
    bool ended_ = false;
    // What the broker has acknowledged while finish() waits.
    std::mutex mutex_;
    std::condition_variable ackedChanged_;
    std::set<int> acked_;
    std::atomic<bool> collecting_{false};
};

} // namespace publish
