/*
 * Carries a request over the serial line and turns whatever comes back into one Outcome. send()
 * adds the CRC and repeats attempt() as the Ask allows; attempt() clears old input, writes,
 * gathers bytes against a deadline and has the modbus rules judge them. Waiting times come from
 * the port's current rate, so they follow a rate change between requests. A raised stop or a lost
 * port ends the work without another try.
 */
#include "exchange.h"

#include <QDateTime>
#include <optional>

#include "awaited_reply.h"
#include "console.h"
#include "interrupt.h"
#include "port.h"
#include "reply.h"
#include "stop.h"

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

// The line time of so many bits at the rate, in whole ms rounded up.
int lineMs(std::size_t bits, int rate) { return int((bits * 1000 + std::size_t(rate) - 1) / std::size_t(rate)); }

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

// The text from replyText loses its first character here, so that the result starts with a digit.
QString hexBytes(const QByteArray &b)
{
    return QString::fromStdString(modbus::replyText(bytes(b), std::size_t(b.size()))).mid(1);
}

Exchange::Exchange(Port &port, const WireOptions &options) : Exchange(port, options, Interrupt::instance().stop()) {}

// The options are copied, but the port and the stop are held by reference and must outlive the
// exchange.
Exchange::Exchange(Port &port, const WireOptions &options, const Stop &stop)
    : port_(port), options_(options), stop_(stop)
{
}

// With an 8-byte request and a 9-byte reply at 9600 baud: 17 characters are 170 bits, 17.7 ms,
// rounded up to 18, and the margin makes it 118 ms. A timeout set in the options replaces all of
// this.
int Exchange::timeoutFor(const modbus::Frame &request) const
{
    if (options_.timeoutMs > 0)
        return options_.timeoutMs;
    const std::size_t characters = request.size() + modbus::awaitedReply(request).length();
    return lineMs(characters * BitsPerCharacter, port_.rate()) + MarginMs;
}

// For 8 bytes at 9600 baud: 80 bits and 35 of silence take 12 ms, and the turn-around makes it 32.
int Exchange::firstByteFor(const modbus::Frame &request) const
{
    // The request on the line, then 3.5 characters of silence that end it.
    const std::size_t bits = request.size() * BitsPerCharacter + BitsPerCharacter * 7 / 2;
    return lineMs(bits, port_.rate()) + TurnaroundMs;
}

// Retries count beyond the first try: 2 means up to three attempts. Each attempt starts a fresh
// Outcome, so the caller gets the bytes of the last one only.
Outcome Exchange::send(const modbus::Frame &request, const Ask &ask)
{
    const modbus::Frame frame = modbus::withCrc(request);
    Outcome outcome;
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
        // A short reply, a bad CRC or no sound frame: bytes came, so a request that may be
        // repeated only after silence stops here.
        default:
            if (ask.retry == Ask::Retry::OnSilence)
                return outcome;
            break;
        }
    }
    return outcome;
}

Outcome Exchange::attempt(const modbus::Frame &frame, const Ask &ask)
{
    Outcome outcome;
    // Checked before each attempt, so a stop raised during the last one keeps a retry off the
    // line.
    if (stop_.raised()) {
        outcome.kind = Outcome::Interrupted;
        return outcome;
    }
    if (!port_.isOpen()) {
        outcome.kind = Outcome::PortLost;
        return outcome;
    }
    const modbus::AwaitedReply awaited = modbus::awaitedReply(frame);
    // Whatever waits belongs to an earlier request.
    port_.discardInput();
    if (options_.trace)
        trace(QStringLiteral("tx ") + hexBytes(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size()))));
    const int timeout = timeoutFor(frame);
    // The wait is split in two where a first-byte limit applies: of 118 ms with a limit of 32,
    // restMs keeps 86. Without a limit, or with one no shorter than the timeout, restMs is 0 and
    // there is a single wait.
    const int firstWait = ask.firstByteMs > 0 && ask.firstByteMs < timeout ? ask.firstByteMs : timeout;
    int restMs = timeout - firstWait;
    QByteArray &received = outcome.received;
    // Still empty after the loop when the time ran out; the judgement of the bytes then decides
    // the kind.
    std::optional<Outcome::Kind> end;
    if (!port_.write(frame.data(), frame.size())) {
        end = Outcome::PortLost;
    } else {
        auto deadline = Port::Clock::now() + std::chrono::milliseconds(firstWait);
        while (!end) {
            const Port::Read got = port_.read(received, deadline, stop_);
            if (got == Port::Read::Bytes) {
                const std::uint8_t *b = bytes(received);
                const std::size_t n = std::size_t(received.size());
                // Looked for again in all the bytes so far after each read, since a reply may
                // arrive in pieces. When hearing out, a found reply does not end the loop, but an
                // exception does.
                if (modbus::findAwaitedReply(awaited, b, n)) {
                    if (!ask.hearOut)
                        end = Outcome::Answer;
                } else if (modbus::awaitedException(awaited, b, n)) {
                    end = Outcome::Exception;
                }
            } else if (got == Port::Read::Timeout) {
                // Past the first byte's time: wait on only where the awaited
                // reply has begun; bytes that cannot be its start are noise.
                if (restMs == 0 || !modbus::awaitedBegun(awaited, bytes(received), std::size_t(received.size())))
                    break;
                // Taking restMs and leaving 0 grants the extension once; the next timeout breaks
                // the loop.
                deadline = Port::Clock::now() + std::chrono::milliseconds(std::exchange(restMs, 0));
            } else {
                end = got == Port::Read::Stopped ? Outcome::Interrupted : Outcome::PortLost;
            }
        }
    }

    // Taken afresh, as the buffer may have moved while it grew.
    const std::uint8_t *b = bytes(received);
    const std::size_t n = std::size_t(received.size());
    if (options_.trace && n > 0)
        trace(QStringLiteral("rx ") + hexBytes(received));
    // Judged even when the loop already set the end, because the reply's position and the
    // exception's code come from here.
    const modbus::Judgement judged = modbus::judgeReply(awaited, b, n);
    // The loop's finding goes first: an interrupt after half a reply is reported as interrupted,
    // not as a short reply.
    if (end) {
        outcome.kind = *end;
    } else {
        switch (judged.kind) {
        case modbus::Judgement::Reply: outcome.kind = Outcome::Answer; break; // heard out
        case modbus::Judgement::Exception: outcome.kind = Outcome::Exception; break;
        case modbus::Judgement::Nothing: outcome.kind = Outcome::NoAnswer; break;
        case modbus::Judgement::BadCrc: outcome.kind = Outcome::BadCrc; break;
        case modbus::Judgement::ShortReply: outcome.kind = Outcome::ShortReply; break;
        case modbus::Judgement::NoSoundFrame: outcome.kind = Outcome::NoSoundFrame; break;
        }
    }
    // Only the awaited reply is cut out; noise around it stays in received, which is how alone()
    // can tell by the sizes.
    if (outcome.kind == Outcome::Answer)
        outcome.reply = received.mid(int(judged.at), int(awaited.length()));
    else if (outcome.kind == Outcome::Exception)
        outcome.exception = judged.code;
    if (options_.trace && !end && outcome.kind != Outcome::Answer)
        trace(outcome.cause() + QStringLiteral(" in %1 ms").arg(n == 0 ? firstWait : timeout));
    else if (options_.trace && (outcome.kind == Outcome::PortLost || outcome.kind == Outcome::Exception))
        trace(outcome.cause());
    return outcome;
}

void Exchange::trace(const QString &what) const
{
    printErr(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + port_.name().name
             + QLatin1Char(' ') + what);
}

} // namespace cli
