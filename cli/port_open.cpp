#include "port_open.h"

#include "command_line.h"
#include "csv_writer.h"
#include "exit_codes.h"
#include "report.h"
#include "session.h"

namespace cli {

QString openFailureText(const Session &session)
{
    return QStringLiteral("cannot open %1: %2").arg(session.port().label(), session.openFailure());
}

int openPort(Session &session, int rate)
{
    return session.open(rate) ? Done : fail(NoPort, openFailureText(session), session.openHint());
}

int openPortAndRecord(Session &session, const CommandLine &line, const QString &csvPath, const QStringList &header,
                      bool append, std::unique_ptr<CsvWriter> *csv)
{
    if (!csvPath.isEmpty()) {
        if (const QString why = CsvWriter::refusal(csvPath, header, append); !why.isEmpty())
            return line.refuse(why);
        QString why;
        *csv = CsvWriter::open(csvPath, header, append, &why);
        if (!*csv)
            return fail(WriteFailed, why);
    }
    if (const int code = openPort(session, line.rate())) {
        if (*csv)
            (*csv)->discard();
        return code;
    }
    return Done;
}

} // namespace cli
