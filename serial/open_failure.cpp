#include "open_failure.h"

#include <QStringList>

QString OpenFailure::Holder::text() const
{
    QStringList who;
    if (pid > 0)
        who << QStringLiteral("pid %1").arg(pid);
    if (!user.isEmpty())
        who << QStringLiteral("user %1").arg(user);
    const QString ids = who.join(QStringLiteral(", "));
    if (program.isEmpty())
        return ids;
    return ids.isEmpty() ? program : QStringLiteral("%1 (%2)").arg(program, ids);
}
