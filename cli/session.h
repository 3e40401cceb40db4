#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "frames.h"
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
    // "no answer", "bad CRC", "exception 4", "port lost", ...
    QString cause() const;
};

struct SessionOptions {
    int timeoutMs = 0; // 0: the line time of the exchange plus a margin
    bool trace = false;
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
    // Why the last open failed, with what to do about it where that is known.
    QString openFailure() const { return openFailure_; }
    bool isOpen() const;
    // The line's rate, on the open port or for the next open.
    bool setRate(int rate);
    int rate() const { return rate_; }
    const Port &port() const { return port_; }

    // Sends the request (bytes 0-5; the CRC is added) and waits for its
    // awaited reply; tries again up to `retries` times when none came.
    // An exception, a lost port and an interrupt are not retried.
    Outcome exchange(const modbus::Frame &request, int retries);

    // The timeout of one attempt at the current rate.
    int timeoutFor(const modbus::Frame &request) const;

private:
    Outcome attempt(const modbus::Frame &frame);
    // Callers test options_.trace first: the hex text costs more than the exchange.
    void trace(const QString &what) const;

    Port port_;
    SessionOptions options_;
    std::unique_ptr<DeviceSerialControl> control_;
    std::unique_ptr<QTimer> timeout_; // of the attempt in progress; one for the run
    int rate_ = 9600;
    QString openFailure_;
    struct Wait;
    Wait *wait_ = nullptr; // the attempt in progress
};

// Every byte as two hex digits, a blank between them.
QString hexBytes(const QByteArray &bytes);

} // namespace cli
