// What the subcommands say on stderr when a port or an exchange fails.
#include "commands.h"
#include "console.h"

namespace cli {

bool openPort(Session &session, const QString &command, int rate)
{
    if (session.open(rate))
        return true;
    printErr(QStringLiteral("ht7250 %1: cannot open %2: %3").arg(command, session.port().label(), session.openFailure()));
    return false;
}

void reportFailure(const QString &command, const Session &session, const QString &what, const Outcome &outcome)
{
    QString text = QStringLiteral("ht7250 %1: %2, %3 baud, %4: %5")
                       .arg(command, session.port().label())
                       .arg(session.rate())
                       .arg(what, outcome.cause());
    if (outcome.kind == Outcome::NoSoundFrame)
        text += QStringLiteral(" (%1 bytes: more than one sensor on the line, or noise)").arg(outcome.received.size());
    printErr(text);
}

} // namespace cli
