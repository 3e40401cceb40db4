#pragma once
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

// The calibration certificate of a record, as HTML: one body that Qt's
// text layout turns into the PDF, and the same body as a page of its own
// for a browser, with a print stylesheet. Labels are Chinese and English
// side by side; every figure is the record's, in its digits.
namespace cli {

struct CertificateFacts {
    QString number;   // the certificate's
    QDate issued;
    int page = 1, pages = 1;
};

QString certificateBody(const QList<QJsonObject> &points, const CertificateFacts &facts);
// "第 1 页，共 1 页 / page 1 of 1"
QString pageLine(int page, int pages);
// The body in a page of its own, fonts named, with a print stylesheet for A4.
QString certificateHtml(const QString &body, const QString &fontFamily, const QString &title);

} // namespace cli
