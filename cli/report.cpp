// What the subcommands say on stderr when a port or an exchange fails.
#include "command_line.h"
#include "commands.h"
#include "console.h"
#include "csv_writer.h"
#include "exit_codes.h"

namespace cli {

bool openPort(Session &session, const QString &command, int rate)
{
    if (session.open(rate))
        return true;
    printErr(QStringLiteral("ht7250 %1: cannot open %2: %3").arg(command, session.port().label(), session.openFailure()));
    return false;
}

int openPortAndRecord(Session &session, const CommandLine &line, const QString &csvPath, const QStringList &header,
                      bool append, std::unique_ptr<CsvWriter> *csv)
{
    if (!openPort(session, line.command(), line.rate()))
        return NoPort;
    if (csvPath.isEmpty())
        return Done;
    QString why;
    *csv = CsvWriter::open(csvPath, header, append, &why);
    return *csv ? Done : line.refuse(why);
}

void reportFailure(const QString &command, const Session &session, const QString &what, const Outcome &outcome)
{
    QString text = QStringLiteral("ht7250 %1: %2, %3 baud, %4: %5")
                       .arg(command, session.port().label())
                       .arg(session.rate())
                       .arg(what, outcome.cause());
    if (outcome.kind == Outcome::NoSoundFrame || outcome.kind == Outcome::BadCrc || outcome.kind == Outcome::ShortReply)
        text += QStringLiteral(" (%1 bytes: more than one sensor on the line, or noise)").arg(outcome.received.size());
    printErr(text);
}

void LostPort::beforeRead()
{
    if (session_.isOpen() || (sinceReopen_.isValid() && sinceReopen_.elapsed() < ReopenMs))
        return;
    sinceReopen_.start();
    if (session_.open(rate_))
        printErr(QStringLiteral("ht7250 %1: %2 is back").arg(command_, session_.port().label()));
}

void LostPort::afterRead(const Outcome &outcome)
{
    if (outcome.kind == Outcome::PortLost && !lost_)
        printErr(QStringLiteral("ht7250 %1: %2: port lost; trying it again once a second").arg(command_, session_.port().label()));
    lost_ = outcome.kind == Outcome::PortLost;
}

} // namespace cli
