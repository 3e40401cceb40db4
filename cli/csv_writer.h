#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace cli {

// A record file as RFC 4180 has it: fields quoted where they hold a comma,
// a quote or a line break, CRLF after each row. A row goes to the system
// in one write as it comes, whole or not at all, so neither a crash nor a
// full disk leaves half a row behind.
class CsvWriter
{
public:
    // Whether the record may go to `path`, asked before anything is opened
    // or sent: a new file; with `append` also an empty one, or one whose
    // header is this one and whose last row is whole. Nothing is changed.
    // Empty when it may, else why not.
    static QString refusal(const QString &path, const QStringList &header, bool append);
    // Opens the file, giving a new or empty one its header. Null with *why
    // ("cannot write FILE: reason"); a file this call made and could not
    // give its header is removed again.
    static std::unique_ptr<CsvWriter> open(const QString &path, const QStringList &header, bool append,
                                           QString *why);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // The row whole: where the write falls short, the file is cut back to
    // where the row began. False with errorString().
    bool write(const QStringList &row);
    // "cannot write FILE: No space left on device"
    QString errorString() const { return error_; }
    // A run that could not begin: a file it made for the record goes again.
    void discard();

    static QString field(const QString &value);
    static QByteArray line(const QStringList &row);

private:
    explicit CsvWriter(QString path) : path_(std::move(path)) {}

    QString path_;
    int fd_ = -1;
    long long size_ = 0; // where the next row begins
    bool created_ = false;
    QString error_;
};

} // namespace cli
