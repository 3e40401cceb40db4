#pragma once
#include <QByteArray>
#include <QString>

#include "frames.h"

namespace cli {

class Port;
class Stop;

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

// The command line's say in every exchange of a run.
struct WireOptions {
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

// A request on a port and its awaited reply: sent, the bytes that come
// gathered until the awaited-reply rule finds the reply (or an exception)
// or the time is up, judged by the same rule, and sent again as asked.
class Exchange
{
public:
    // Until `stop` is raised (Ctrl-C and SIGTERM, for the run's own).
    Exchange(Port &port, const WireOptions &options);
    Exchange(Port &port, const WireOptions &options, const Stop &stop);

    // Sends the request (bytes 0-5; the CRC is added) and waits for its
    // awaited reply; tries again up to `retries` times when none came.
    // An exception, a lost port and an interrupt are not retried.
    Outcome send(const modbus::Frame &request, int retries) { return send(request, Ask{retries}); }
    Outcome send(const modbus::Frame &request, const Ask &ask);

    Port &port() const { return port_; }
    const WireOptions &options() const { return options_; }

    // The timeout of one attempt at the port's rate.
    int timeoutFor(const modbus::Frame &request) const;
    // How long a first byte of the reply may take at the port's rate: the
    // request's own line time, the pause that ends it, a sensor's
    // turn-around and an adapter's latency.
    int firstByteFor(const modbus::Frame &request) const;

private:
    Outcome attempt(const modbus::Frame &frame, const Ask &ask);
    // Callers test options_.trace first: the hex text costs more than the exchange.
    void trace(const QString &what) const;

    Port &port_;
    WireOptions options_;
    const Stop &stop_;
};

// Every byte as two hex digits, a blank between them.
QString hexBytes(const QByteArray &bytes);

} // namespace cli
