#pragma once
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

#include "sim_process.h"

// What a run of the companion leaves behind: the requests in the
// simulator's log, the rows of its CSV record.

// The simulator's --log so far. It logs a request as it takes it, before
// it answers; what it wrote before the companion ended is in the pipe, and
// a turn of the event loop reads it.
inline QString simLog(SimProcess &sim)
{
    QTest::qWait(50);
    return sim.standardError();
}

// The requests the sensor took at its line rate.
inline int requestsSeen(SimProcess &sim)
{
    return int(simLog(sim).split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^rx "))).size());
}

inline QStringList csvRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    if (!text.endsWith(QLatin1String("\r\n")))
        return {QStringLiteral("(the last row has no CRLF)")};
    QStringList rows = text.split(QStringLiteral("\r\n"));
    rows.removeLast();
    return rows;
}
