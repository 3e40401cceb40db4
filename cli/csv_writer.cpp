#include "csv_writer.h"

#include <QFileInfo>

namespace cli {

std::unique_ptr<CsvWriter> CsvWriter::open(const QString &path, const QStringList &header, bool append,
                                           QString *why)
{
    const QFileInfo info(path);
    if (info.exists() && !append) {
        *why = QStringLiteral("%1 exists; give --append to add to it").arg(path);
        return nullptr;
    }
    if (info.exists() && !info.isFile()) {
        *why = QStringLiteral("%1 is not a file").arg(path);
        return nullptr;
    }
    std::unique_ptr<CsvWriter> csv(new CsvWriter(path));
    if (!csv->file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *why = QStringLiteral("%1: %2").arg(path, csv->file_.errorString());
        return nullptr;
    }
    if (csv->file_.size() == 0 && !csv->write(header)) {
        *why = QStringLiteral("%1: %2").arg(path, csv->file_.errorString());
        return nullptr;
    }
    return csv;
}

QString CsvWriter::field(const QString &value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar c : value)
        quote = quote || special.contains(c);
    if (!quote)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool CsvWriter::write(const QStringList &row)
{
    QStringList fields;
    fields.reserve(row.size());
    for (const QString &value : row)
        fields << field(value);
    const QByteArray line = (fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    return file_.write(line) == line.size() && file_.flush();
}

} // namespace cli
