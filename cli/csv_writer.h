#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace cli {

// A record file as RFC 4180 has it: fields quoted where they hold a comma,
// a quote or a line break, CRLF after each row. Every row is flushed as it
// is written, so a crash loses none.
class CsvWriter
{
public:
    // An existing file is refused unless `append`; the header goes into a
    // new or empty file only. Null with *why on failure.
    static std::unique_ptr<CsvWriter> open(const QString &path, const QStringList &header, bool append,
                                           QString *why);
    bool write(const QStringList &row);
    QString errorString() const { return file_.errorString(); }

    static QString field(const QString &value);

private:
    explicit CsvWriter(const QString &path) : file_(path) {}
    QFile file_;
};

} // namespace cli
