/*
 * Words a run's failures from a command name and a JSON flag held in two file-wide variables.
 * beginReport() has to come first, or messages lack the command and no JSON appears. fail() passes
 * through warn() to stderr, then through failSaid() to stdout, and both give the exit code back
 * unchanged.
 */
#include "report.h"

#include "console.h"
#include "exit_codes.h"
#include "json_line.h"
#include "exchange.h"
#include "port.h"

namespace cli {

namespace {
QString command;
bool json = false;
} // namespace

void beginReport(const QString &name, bool asJson)
{
    command = name;
    json = asJson;
}

const QString &reportCommand() { return command; }
bool reportsJson() { return json; }

void warn(const QString &message)
{
    printErr((command.isEmpty() ? QStringLiteral("ht7250: ") : QStringLiteral("ht7250 %1: ").arg(command)) + message);
}

int fail(int code, const QString &message, const QString &hint)
{
    warn(message);
    if (!hint.isEmpty())
        printErr(hint);
    return failSaid(code, message);
}

int failSaid(int code, const QString &message)
{
    if (json)
        printOut(JsonLine().string(QStringLiteral("error"), message).number(QStringLiteral("exit"), code).text());
    return code;
}

QString sharedLineHint()
{
    return QStringLiteral("more than one sensor on the line, or noise: wire one sensor at a time");
}

QString exchangeFailure(const Port &port, const QString &what, const Outcome &outcome)
{
    QString text = QStringLiteral("%1, %2 baud, %3: %4").arg(port.name().label()).arg(port.rate()).arg(what, outcome.cause());
    // With these three kinds bytes did arrive but made no sound frame, so their number is a clue
    // to the cause.
    if (outcome.kind == Outcome::NoSoundFrame || outcome.kind == Outcome::BadCrc || outcome.kind == Outcome::ShortReply)
        text += QStringLiteral(" (%1 bytes: more than one sensor on the line, or noise)").arg(outcome.received.size());
    return text;
}

int endRun(int code)
{
    // Usage and NoPort stand even when stdout failed; any other code turns into WriteFailed.
    if (stdoutFailure().isEmpty() || code == Usage || code == NoPort)
        return code;
    if (!stdoutReaderGone())
        warn(QStringLiteral("cannot write to stdout: %1").arg(stdoutFailure()));
    return WriteFailed;
}

} // namespace cli
