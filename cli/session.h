#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "frames.h"
#include "open_failure.h"
#include "port_name.h"

class DeviceSerialControl;
class QTimer;

namespace cli {

// How one request fared.
struct Outcome {
    enum Kind {
        Answer,       // the awaited reply, sound
        NoAnswer,     // nothing came
        ShortReply,   // the awaited reply began and stopped
        BadCrc,       // the awaited reply, whole, with a wrong CRC
        NoSoundFrame, // bytes, but no frame of the awaited reply among them
        Exception,    // the station refused the request
        PortLost,     // the port went away, or was not open
        Interrupted,  // Ctrl-C or SIGTERM
    };
    Kind kind = NoAnswer;
    QByteArray reply;    // the awaited reply, for Answer
    QByteArray received; // everything the last attempt received
    int exception = 0;   // the code, for Exception
    bool ok() const { return kind == Answer; }
    // The awaited reply and nothing else came (for an exchange heard out).
    bool alone() const { return kind == Answer && received.size() == reply.size(); }
    // The awaited reply came, but damaged on the way.
    bool damaged() const { return kind == BadCrc || kind == ShortReply; }
    // "no answer", "bad CRC", "exception 4", "port lost", ...
    QString cause() const;
};

struct SessionOptions {
    static constexpr int MaxRetries = 100;
    static constexpr int MaxTimeoutMs = 600000;
    int timeoutMs = 0; // 0: the line time of the exchange plus a margin
    bool trace = false;
    bool rs485 = false; // the driver's RS-485 mode (Linux)
};

// How one request is asked.
struct Ask {
    int retries = 0;
    // When a request is sent again: after anything but a sound reply; only
    // after silence (a write whose echo came damaged may have taken, and is
    // not sent twice); or only after bytes that held no sound reply (a scan,
    // where silence is the answer of an address nobody has).
    enum class Retry { Always, OnSilence, OnBytes };
    Retry retry = Retry::Always;
    // Heard out to the timeout, so that received shows whatever else
    // answered too: whether one sensor alone is on the line.
    bool hearOut = false;
    // No first byte within this many ms is silence, though the whole reply
    // may take the timeout; 0: the timeout alone. For a scan of addresses
    // most of which nobody has.
    int firstByteMs = 0;
};

// One port held for the run: opened at a rate, a request sent and its
// awaited reply taken, by the same serial control and the same rule for
// the awaited reply as the window's, with a timeout and retries.
class Session
{
public:
    Session(Port port, SessionOptions options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Opens the port at the rate, exclusively; false with openFailure().
    bool open(int rate);
    // Why the last open failed, as the serial layer tells it.
    const OpenFailure &openFailure() const;
    bool isOpen() const;
    // The line's rate, on the open port or for the next open.
    bool setRate(int rate);
    int rate() const { return rate_; }
    const Port &port() const { return port_; }
    const SessionOptions &options() const { return options_; }

    // Sends the request (bytes 0-5; the CRC is added) and waits for its
    // awaited reply; tries again up to `retries` times when none came.
    // An exception, a lost port and an interrupt are not retried.
    Outcome exchange(const modbus::Frame &request, int retries) { return exchange(request, Ask{retries}); }
    Outcome exchange(const modbus::Frame &request, const Ask &ask);

    // The timeout of one attempt at the current rate.
    int timeoutFor(const modbus::Frame &request) const;
    // How long a first byte of the reply may take at the current rate: the
    // request's own line time, the pause that ends it, a sensor's
    // turn-around and an adapter's latency.
    int firstByteFor(const modbus::Frame &request) const;

private:
    Outcome attempt(const modbus::Frame &frame, const Ask &ask);
    // Callers test options_.trace first: the hex text costs more than the exchange.
    void trace(const QString &what) const;

    Port port_;
    SessionOptions options_;
    std::unique_ptr<DeviceSerialControl> control_;
    std::unique_ptr<QTimer> timeout_; // of the attempt in progress; one for the run
    int rate_ = 9600;
    struct Wait;
    Wait *wait_ = nullptr; // the attempt in progress
};

// Every byte as two hex digits, a blank between them.
QString hexBytes(const QByteArray &bytes);

} // namespace cli
