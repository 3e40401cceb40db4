/*
 * Keeps one MQTT connection going on a network thread while other threads publish through it.
 * start() sets up the libmosquitto client and then starts the thread; run() connects and loops
 * until finish() sets stopping_; the static callbacks update connected_ and emit the signals. The
 * atomic flags are shared without a lock, while runMutex_ guards the end of the run and mutex_ the
 * acknowledged message ids. finish() sends a last message, waits for its acknowledgement and then
 * ends the loop.
 */
#include "mqtt_client.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace publish {

namespace {

// libmosquitto once a process; its cleanup at the end.
struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
};

QString connectionRefused(int rc)
{
    return QStringLiteral("the broker refused the connection: %1").arg(QString::fromUtf8(mosquitto_connack_string(rc)));
}

// Why a connection could not be made or went on no longer.
QString failure(int rc, int error)
{
    // Only MOSQ_ERR_ERRNO leaves its reason in errno; for the other codes `error` is ignored.
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        // libmosquitto's own calls after the failed one may have cleared it.
        return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("cannot connect");
    case MOSQ_ERR_EAI:
        return QStringLiteral("the host name does not resolve");
    case MOSQ_ERR_TLS:
        return QStringLiteral("the TLS handshake failed (is the broker's certificate one the CA file vouches for?)");
    default:
        return QString::fromUtf8(mosquitto_strerror(rc));
    }
}

} // namespace

MqttClient::MqttClient(MqttSettings settings) : settings_(std::move(settings))
{
    // A function's static is constructed once, by the first client, even if two threads get here
    // together, and destroyed when the process exits.
    static Library library;
}

MqttClient::~MqttClient()
{
    // The default message has an empty topic, so finish() publishes nothing here and goes straight
    // to the disconnect.
    if (thread_.joinable())
        finish({}, 0);
    // A network thread still caught in a connect it could not leave keeps
    // the client: the process is ending anyway.
    if (mosq_ && !thread_.joinable())
        mosquitto_destroy(mosq_);
}

bool MqttClient::start(QString *error)
{
    const QByteArray id = settings_.clientId.toUtf8();
    // `true` asks for a clean session: the broker keeps no subscription from one connection to the
    // next, so they are made again on each connect. `this` comes back to the callbacks as `self`.
    mosq_ = mosquitto_new(id.constData(), true, this);
    if (!mosq_) {
        *error = QStringLiteral("cannot set up the MQTT client: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    auto check = [&](int rc, const char *what) {
        if (rc != MOSQ_ERR_SUCCESS)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(mosquitto_strerror(rc)));
        return rc == MOSQ_ERR_SUCCESS;
    };
    // Its locks on: publish() is called from the pollers' threads while the
    // network thread runs the connection.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_publish_callback_set(mosq_, onPublish);
    mosquitto_message_callback_set(mosq_, onMessage);
    // These delays are for the reconnects inside mosquitto_loop_forever(); run() keeps a back-off
    // of its own for when that call returns.
    mosquitto_reconnect_delay_set(mosq_, 1, MaxBackOffS, true);
    // The will travels in the connect request itself, so it has to be set before run() connects.
    const MqttMessage &will = settings_.will;
    const QByteArray willTopic = will.topic.toUtf8();
    if (!check(mosquitto_will_set(mosq_, willTopic.constData(), int(will.payload.size()), will.payload.constData(),
                                  will.qos, will.retain),
               "the last will"))
        return false;
    if (!settings_.user.isEmpty()) {
        // A null password sends the user name alone; an empty one that is not null is handed over
        // as an empty password.
        const QByteArray user = settings_.user.toUtf8();
        if (!check(mosquitto_username_pw_set(mosq_, user.constData(),
                                             settings_.password.isNull() ? nullptr : settings_.password.constData()),
                   "the user name"))
            return false;
    }
    if (!settings_.caFile.isEmpty()) {
        const QByteArray ca = settings_.caFile.toLocal8Bit();
        // The nulls stand for no CA directory, no client certificate, no key and no passphrase
        // callback.
        if (!check(mosquitto_tls_set(mosq_, ca.constData(), nullptr, nullptr, nullptr, nullptr), "TLS"))
            return false;
    }
    // Last, because run() uses mosq_ at once and the options and callbacks must be in place. From
    // here on thread_ is joinable, which is how finish() knows there is a run to end.
    thread_ = std::thread([this] { run(); });
    return true;
}

void MqttClient::run()
{
    const QByteArray host = settings_.host.toUtf8();
    int backOffS = 1;
    while (!stopping_) {
        int rc = mosquitto_connect(mosq_, host.constData(), settings_.port, settings_.keepAliveS);
        const int error = errno;
        // The connect can block for long; if finish() was called meanwhile, the loop must not be
        // entered any more.
        if (rc == MOSQ_ERR_SUCCESS && !stopping_) {
            backOffS = 1;
            // Returns only on finish() or on what it does not try again.
            rc = mosquitto_loop_forever(mosq_, 1000, 1);
        }
        if (stopping_)
            break;
        connected_ = false;
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_REFUSED && rc != MOSQ_ERR_AUTH)
            emit disconnectedFromBroker(failure(rc, error)); // a refusal was said by onConnect
        std::unique_lock<std::mutex> lock(runMutex_);
        // stopping_ is set under the same mutex, so a finish() just before the wait is seen by the
        // predicate and one during it wakes the thread.
        runChanged_.wait_for(lock, std::chrono::seconds(backOffS), [this] { return bool(stopping_); });
        // Failed connects in a row wait 1, 2, 4, 8, 16 and then 30 s, as 32 is cut to MaxBackOffS.
        backOffS = std::min(2 * backOffS, MaxBackOffS);
    }
    const std::lock_guard<std::mutex> lock(runMutex_);
    ended_ = true;
    runChanged_.notify_all();
}

bool MqttClient::publish(const MqttMessage &m)
{
    if (!connected_)
        return false;
    const QByteArray topic = m.topic.toUtf8();
    // Success means that libmosquitto took the message, not that the broker has it.
    return mosquitto_publish(mosq_, nullptr, topic.constData(), int(m.payload.size()), m.payload.constData(), m.qos,
                             m.retain) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::subscribe(const QString &topic)
{
    const QByteArray t = topic.toUtf8();
    return connected_ && mosquitto_subscribe(mosq_, nullptr, t.constData(), 1) == MOSQ_ERR_SUCCESS;
}

void MqttClient::finish(const MqttMessage &last, int ms)
{
    // A second call, or one without a successful start(), has nothing to end.
    if (!thread_.joinable())
        return;
    if (connected_ && !last.topic.isEmpty()) {
        const QByteArray topic = last.topic.toUtf8();
        // Set before the publish: the acknowledgement can reach onPublish() before
        // mosquitto_publish() has even returned. Its id then waits in acked_, where the predicate
        // below finds it.
        collecting_ = true;
        int mid = 0;
        // Not under our lock: the network thread may be in onPublish.
        if (mosquitto_publish(mosq_, &mid, topic.constData(), int(last.payload.size()), last.payload.constData(), 1,
                              last.retain) == MOSQ_ERR_SUCCESS) {
            std::unique_lock<std::mutex> lock(mutex_);
            ackedChanged_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return acked_.count(mid) > 0; });
        }
        collecting_ = false;
    }
    {
        const std::lock_guard<std::mutex> lock(runMutex_);
        // Before the disconnect, so that run() takes the return of its loop as the end and does
        // not connect again.
        stopping_ = true;
        runChanged_.notify_all();
    }
    mosquitto_disconnect(mosq_);
    // A connect to a host that does not answer can take the system's whole
    // time-out; the run ends within its second without it.
    std::unique_lock<std::mutex> lock(runMutex_);
    if (runChanged_.wait_for(lock, std::chrono::milliseconds(500), [this] { return ended_; })) {
        lock.unlock();
        thread_.join();
    } else {
        thread_.detach();
        // The detached thread may still be using the client; with the pointer null the destructor
        // does not destroy it.
        mosq_ = nullptr;
    }
    connected_ = false;
}

void MqttClient::onConnect(mosquitto *, void *self, int rc)
{
    auto *c = static_cast<MqttClient *>(self);
    if (rc != 0) {
        emit c->disconnectedFromBroker(connectionRefused(rc));
        return;
    }
    // Set before the signal, so that a receiver can publish and subscribe at once.
    c->connected_ = true;
    emit c->connectedToBroker();
}

void MqttClient::onDisconnect(mosquitto *, void *self, int rc)
{
    auto *c = static_cast<MqttClient *>(self);
    c->connected_ = false;
    if (rc != 0 && !c->stopping_) // 0: our own disconnect
        emit c->disconnectedFromBroker(failure(rc, errno));
}

void MqttClient::onPublish(mosquitto *, void *self, int mid)
{
    auto *c = static_cast<MqttClient *>(self);
    // Outside finish() the ids are dropped; otherwise acked_ would grow with each message
    // published.
    if (!c->collecting_)
        return;
    std::lock_guard<std::mutex> lock(c->mutex_);
    c->acked_.insert(mid);
    c->ackedChanged_.notify_all();
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *m)
{
    auto *c = static_cast<MqttClient *>(self);
    // Both arguments are deep copies: libmosquitto frees the message after the callback, and the
    // signal may be delivered later on another thread.
    emit c->received(QString::fromUtf8(m->topic),
                     QByteArray(static_cast<const char *>(m->payload), m->payloadlen));
}

} // namespace publish
