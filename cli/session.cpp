/*
 * Sends one request at a time over a serial port and sorts what comes back into an Outcome.
 * exchange() adds the CRC and repeats attempt(), which keeps a Wait on its stack, points wait_ at
 * it, sends the frame and runs the Wait's loop. The handlers connected in the constructor (port
 * events, timer, interrupt) fill that Wait and end its loop; attempt() then judges the bytes.
 * Handlers reach the Wait through wait_ alone, so it must be null again before attempt() returns.
 * A closed port gives PortLost without sending.
 */
#include "session.h"

#include <QDateTime>
#include <QTimer>

#include "awaited_reply.h"
#include "console.h"
#include "interrupt.h"
#include "platform_serial_control.h"
#include "reply.h"
#include "settings_text.h"

namespace cli {

namespace {

// A character on the line is 10 bits: start, 8 data, stop (8N1).
constexpr int BitsPerCharacter = 10;
// Beyond the line time: the sensor's turn-around and the system's latency.
constexpr int MarginMs = 100;
// Before a reply's first byte: a sensor's turn-around and a USB adapter's
// latency (an FTDI chip holds what it received for up to 16 ms).
constexpr int TurnaroundMs = 20;

const std::uint8_t *bytes(const QByteArray &b) { return reinterpret_cast<const std::uint8_t *>(b.constData()); }

// The sensor's line: no parity, 8 data bits, 1 stop bit.
QString settingsFor(int rate) { return QString::fromStdString(settingsTextOf({rate, 'N', 8, 10})); }

} // namespace

QString Outcome::cause() const
{
    switch (kind) {
    case Answer: return {};
    case NoAnswer: return QStringLiteral("no answer");
    case ShortReply: return QStringLiteral("short reply");
    case BadCrc: return QStringLiteral("bad CRC");
    case NoSoundFrame: return QStringLiteral("no sound frame");
    case Exception: return QStringLiteral("exception %1").arg(exception);
    case PortLost: return QStringLiteral("port lost");
    case Interrupted: return QStringLiteral("interrupted");
    }
    return {};
}

QString hexBytes(const QByteArray &b)
{
    return QString::fromStdString(modbus::replyText(bytes(b), std::size_t(b.size()))).mid(1);
}

// The attempt the event handler fills.
struct Session::Wait {
    modbus::AwaitedReply awaited;
    bool hearOut = false;
    int restMs = 0; // of the timeout, once a first byte came within the first wait
    QByteArray received;
    std::optional<Outcome::Kind> end;
    LoopWait loop;
    // Tries every offset, since noise may come before the reply: one tail that can still grow into
    // the awaited reply is enough. With no bytes it is false.
    bool replyBegun() const
    {
        const std::uint8_t *b = bytes(received);
        const std::size_t n = std::size_t(received.size());
        for (std::size_t at = 0; at < n; ++at)
            if (modbus::awaitedMissing(awaited, b + at, n - at))
                return true;
        return false;
    }
    // The first kind stays: a port lost just after the answer ends the loop again but does not
    // change the result.
    void finish(Outcome::Kind kind)
    {
        if (!end)
            end = kind;
        loop.end();
    }
};

Session::Session(Port port, SessionOptions options)
    : port_(std::move(port)), options_(options)
{
    const QString device = port_.device;
    auto control = std::make_unique<PlatformSerialControl>([device](int) { return device; });
#ifndef _WIN32
    control->setRs485(options_.rs485);
#endif
    control_ = std::move(control);
    // The device path comes from the lambda above whatever number is asked for, so a port without
    // a COM number can use 1.
    control_->setCommPort(port_.com > 0 ? port_.com : 1);
    timeout_ = std::make_unique<QTimer>();
    timeout_->setTimerType(Qt::PreciseTimer);
    timeout_->setSingleShot(true);
    QObject::connect(timeout_.get(), &QTimer::timeout, [this] {
        if (!wait_)
            return;
        // Past the first byte's time: wait on only where the awaited reply
        // has begun; bytes that cannot be its start are noise.
        if (wait_->restMs > 0 && wait_->replyBegun()) {
            // The exchange leaves 0 behind, so the wait is extended only once: with a timeout of
            // 150 ms and a first wait of 40, the timer runs another 110 and the next expiry ends
            // the loop.
            timeout_->start(std::exchange(wait_->restMs, 0));
            return;
        }
        // No kind is set on a timeout; attempt() sees the empty `end` and works the kind out from
        // the bytes received.
        wait_->loop.end();
    });
    // Raised on the main thread; a session on another (publish's pollers)
    // gets it as a posted event.
    QObject::connect(&Interrupt::instance(), &Interrupt::raised, timeout_.get(), [this] {
        if (wait_) {
            wait_->finish(Outcome::Interrupted);
            wait_->loop.endFromElsewhere();
        }
    });
    control_->setOnComm([this] {
        Wait *w = wait_;
        const int event = control_->commEvent();
        if (event != SerialControl::Receive) {
            if (w)
                w->finish(Outcome::PortLost);
            return;
        }
        // Once the end is decided, further bytes stay in the port's buffer, which attempt()
        // empties before the next request. So `received` no longer changes after the kind is set.
        if (!w || w->end)
            return;
        w->received += control_->input();
        const std::uint8_t *b = bytes(w->received);
        const std::size_t n = std::size_t(w->received.size());
        if (modbus::findAwaitedReply(w->awaited, b, n)) {
            // When hearing out, a found reply leaves `end` empty and the loop running to the
            // timeout, so that another sensor's bytes still reach `received`.
            if (!w->hearOut)
                w->finish(Outcome::Answer);
        }
        else if (modbus::awaitedException(w->awaited, b, n))
            w->finish(Outcome::Exception);
    });
}

Session::~Session() = default;

bool Session::open(int rate)
{
    rate_ = rate;
    if (control_->portOpen())
        control_->setPortOpen(false);
    control_->setSettings(settingsFor(rate));
    if (control_->setPortOpen(true)) {
        control_->setInputMode(1);
        control_->setInputLen(0);
        // Keeps receive events off between attempts; attempt() sets the threshold to 1 while it
        // waits.
        control_->setRThreshold(0);
        return true;
    }
    return false;
}

const OpenFailure &Session::openFailure() const { return control_->openFailure(); }

bool Session::isOpen() const { return control_->portOpen(); }

bool Session::setRate(int rate)
{
    // rate_ changes only after the control has taken the setting, because the timeouts are
    // computed from it.
    if (!control_->setSettings(settingsFor(rate)))
        return false;
    rate_ = rate;
    return true;
}

// Line time of request and reply, rounded up to whole milliseconds, plus the margin. For 21
// characters in all at 9600 baud: 210 bits, 22 ms, so 122 ms. A timeout given in the options
// replaces the sum.
int Session::timeoutFor(const modbus::Frame &request) const
{
    if (options_.timeoutMs > 0)
        return options_.timeoutMs;
    const std::size_t characters = request.size() + modbus::awaitedReply(request).length();
    const std::size_t bits = characters * BitsPerCharacter;
    return int((bits * 1000 + std::size_t(rate_) - 1) / std::size_t(rate_)) + MarginMs;
}

// The same rounding for the request alone. Eight characters and the 35 bits of silence make 115
// bits, 12 ms at 9600 baud, so 32 ms with the turn-around.
int Session::firstByteFor(const modbus::Frame &request) const
{
    // The request on the line, then 3.5 characters of silence that end it.
    const std::size_t bits = request.size() * BitsPerCharacter + BitsPerCharacter * 7 / 2;
    return int((bits * 1000 + std::size_t(rate_) - 1) / std::size_t(rate_)) + TurnaroundMs;
}

Outcome Session::exchange(const modbus::Frame &request, const Ask &ask)
{
    const modbus::Frame frame = modbus::withCrc(request);
    Outcome outcome;
    // `retries` counts the attempts after the first, so 2 allows three; the last outcome is the
    // one returned.
    for (int i = 0; i <= ask.retries; ++i) {
        outcome = attempt(frame, ask);
        switch (outcome.kind) {
        case Outcome::Answer:
        case Outcome::Exception:
        case Outcome::PortLost:
        case Outcome::Interrupted:
            return outcome;
        case Outcome::NoAnswer:
            if (ask.retry == Ask::Retry::OnBytes)
                return outcome;
            break;
        // Left here are ShortReply, BadCrc and NoSoundFrame: something answered, so the request
        // may have been acted on, and OnSilence does not repeat it.
        default:
            if (ask.retry == Ask::Retry::OnSilence)
                return outcome;
            break;
        }
    }
    return outcome;
}

Outcome Session::attempt(const modbus::Frame &frame, const Ask &ask)
{
    Outcome outcome;
    // An interrupt raised between attempts finds no wait_ to end, so the flag is tested before
    // each one.
    if (Interrupt::instance().requested()) {
        outcome.kind = Outcome::Interrupted;
        return outcome;
    }
    if (!control_->portOpen()) {
        outcome.kind = Outcome::PortLost;
        return outcome;
    }
    Wait w;
    w.awaited = modbus::awaitedReply(frame);
    w.hearOut = ask.hearOut;
    // Whatever waits belongs to an earlier request; from now on every byte
    // that comes raises an event.
    control_->setInBufferCount(0);
    control_->setRThreshold(1);
    const QByteArray out(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
    if (options_.trace)
        trace(QStringLiteral("tx ") + hexBytes(out));
    const int timeout = timeoutFor(frame);
    // A first-byte limit counts only when it is shorter than the timeout. Otherwise restMs is 0
    // and the timer runs once, for the whole timeout.
    const int firstWait = ask.firstByteMs > 0 && ask.firstByteMs < timeout ? ask.firstByteMs : timeout;
    w.restMs = timeout - firstWait;
    // Set before the output goes out, because the event handler ignores received bytes while there
    // is no Wait.
    wait_ = &w;
    if (!control_->setOutput(out)) {
        w.end = Outcome::PortLost;
    } else {
        timeout_->start(firstWait);
        w.loop.run();
        timeout_->stop();
    }
    wait_ = nullptr;
    if (control_->portOpen())
        control_->setRThreshold(0);

    outcome.received = w.received;
    const std::uint8_t *b = bytes(w.received);
    const std::size_t n = std::size_t(w.received.size());
    if (options_.trace && !w.received.isEmpty())
        trace(QStringLiteral("rx ") + hexBytes(w.received));
    if (w.end) {
        outcome.kind = *w.end;
    } else if (w.hearOut && modbus::findAwaitedReply(w.awaited, b, n)) {
        outcome.kind = Outcome::Answer;
    } else if (n == 0) {
        outcome.kind = Outcome::NoAnswer;
    } else {
        const std::size_t len = w.awaited.length();
        // The whole length came with the awaited reply's start: only the CRC
        // is wrong. Or what came is the awaited reply's start, cut short.
        bool framed = false;
        // Tests each offset that has a full reply's length after it. If the first len - 1 bytes
        // there lack exactly one, the frame is whole, and since no sound reply was found its CRC
        // must be wrong. With len 7 and 9 bytes received, the offsets are 0 to 2.
        for (std::size_t at = 0; !framed && at + len <= n; ++at)
            framed = modbus::awaitedMissing(w.awaited, b + at, len - 1) == std::size_t(1);
        // A short reply has to begin at the very first byte: 4 bytes of 7 with 3 missing is
        // ShortReply, but a begun reply behind stray bytes is NoSoundFrame.
        if (framed)
            outcome.kind = Outcome::BadCrc;
        else if (n < len && modbus::awaitedMissing(w.awaited, b, n) == len - n)
            outcome.kind = Outcome::ShortReply;
        else
            outcome.kind = Outcome::NoSoundFrame;
    }
    if (outcome.kind == Outcome::Answer) {
        // Both searches are sure to hold a value: the kind was set only after the same search
        // succeeded, and no byte has been added since.
        const std::size_t at = *modbus::findAwaitedReply(w.awaited, b, n);
        outcome.reply = w.received.mid(int(at), int(w.awaited.length()));
    } else if (outcome.kind == Outcome::Exception) {
        outcome.exception = *modbus::awaitedException(w.awaited, b, n);
    }
    if (options_.trace && !w.end && outcome.kind != Outcome::Answer)
        trace(outcome.cause() + QStringLiteral(" in %1 ms").arg(n == 0 ? firstWait : timeout));
    else if (options_.trace && (outcome.kind == Outcome::PortLost || outcome.kind == Outcome::Exception))
        trace(outcome.cause());
    return outcome;
}

void Session::trace(const QString &what) const
{
    printErr(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + port_.name
                 + QLatin1Char(' ') + what);
}

} // namespace cli
