/*
 * Builds the certificate's HTML by joining strings, from the JSON objects of a calibration record.
 * certificateBody() goes through the points several times: once for each fact about the lab,
 * sensor, reference and method, then for the results and offsets, and last for the rule, dates and
 * signature. The small helpers above it read a key, format or escape its value and fall back to a
 * dash, so a sparse point still yields a row. pageLine() gives the footer text, which the caller
 * places itself, and certificateHtml() wraps a finished body for a browser. Nothing here keeps
 * state between calls.
 */
#include "certificate_page.h"

#include <QJsonValue>
#include <QStringList>

#include "ht7250.h"

namespace cli {

namespace {

// Text that an operator typed must pass through here once before it joins the markup; otherwise a
// "<" or "&" in a lab name would be read as HTML.
QString esc(const QString &s) { return s.toHtmlEscaped(); }
// The Chinese half is decoded as UTF-8 and the English half as Latin-1, so characters outside
// Latin-1 belong in the first argument only.
QString label(const char *zh, const char *en) { return QString::fromUtf8(zh) + QStringLiteral(" / ") + QLatin1String(en); }
const QString Dash = QStringLiteral("—");

// A key that is absent or holds a number gives an empty string here; numbers go through figure()
// or distinct() instead.
QString text(const QJsonObject &o, const QString &key) { return o.value(key).toString(); }
// A number of the record to the decimals it was written with.
QString figure(const QJsonObject &o, const QString &key, int decimals, bool sign = false)
{
    // Only a JSON number is formatted. An absent key or a string gives the dash, so a missing
    // figure can't pass for a zero.
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return Dash;
    const QString t = QString::number(v.toDouble(), 'f', decimals);
    // With sign set, whatever has no minus gets a plus: 0.12 to three decimals becomes "+0.120",
    // and zero becomes "+0.000".
    return sign && !t.startsWith(QLatin1Char('-')) ? QLatin1Char('+') + t : t;
}

// The values of a key over the points, each once, in the order they came.
QStringList distinct(const QList<QJsonObject> &points, const QString &key)
{
    QStringList values;
    for (const QJsonObject &o : points) {
        const QJsonValue v = o.value(key);
        // Numbers are compared as text of up to ten significant digits without trailing zeros, so
        // 60 and 60.0 both read "60" and count as one value. Absent keys turn into empty text and
        // are dropped.
        const QString t = v.isDouble() ? QString::number(v.toDouble(), 'g', 10) : v.toString();
        if (!t.isEmpty() && !values.contains(t))
            values << t;
    }
    return values;
}

// Joins first and escapes after, so the values passed in must still be plain text; escaping them
// beforehand would show the entities on the page.
QString orDash(const QStringList &values) { return values.isEmpty() ? Dash : esc(values.join(QStringLiteral(", "))); }

// The unit is the register's.
struct QuantityInfo {
    // prefix starts the record's keys for this quantity: "temp_" with "ref" reads "temp_ref". row
    // is the index into ht7250::Registers from which unit() takes the unit.
    const char *prefix, *zh, *en;
    ht7250::Field row;
    const char *unit() const { return ht7250::Registers[row].unit; }
};
// The order matters twice: it is the order of the result rows, and the environment row takes its
// units from index 0 for temperature and index 1 for humidity.
const QuantityInfo Quantities[] = {{"temp_", "温度", "Temperature", ht7250::Temperature},
                                   {"hum_", "湿度", "Humidity", ht7250::Humidity}};

QString conformityText(const QString &c)
{
    if (c == QLatin1String("pass"))
        return label("合格", "pass");
    if (c == QLatin1String("fail"))
        return label("不合格", "fail");
    if (c == QLatin1String("indeterminate"))
        return label("不确定", "indeterminate");
    // A verdict that is absent or unknown shows as a dash, never as a pass.
    return Dash;
}

// Any value other than "guard-band" gets the simple rule's text, so a new rule needs a branch of
// its own here. Under the guard band, with tolerance 0.5 and error 0.3, U = 0.1 passes (0.4 is
// within), while U = 0.3 is indeterminate (0.6 is outside, 0.0 within).
QString ruleText(const QString &rule)
{
    if (rule == QLatin1String("guard-band"))
        return QString::fromUtf8("保护带：误差加 U 在允差内为合格，误差减 U 超出允差为不合格，其余为不确定") +
               QStringLiteral(" / guard band: pass when |error| + U is within the tolerance, fail when |error| − U is "
                              "outside it, else indeterminate");
    return QString::fromUtf8("简单判定：误差在允差内为合格") +
           QStringLiteral(" / simple: pass when the error is within the tolerance");
}

// Both arguments go in as markup, unescaped, because some values hold line breaks or bold text.
// The caller escapes whatever came from the record.
QString row(const QString &name, const QString &value)
{
    return QStringLiteral("<tr><td class=\"k\" width=\"28%\">%1</td><td>%2</td></tr>").arg(name, value);
}

// Keeps the first ten characters, the length of a YYYY-MM-DD date, and so drops a time that
// follows it.
QString date(const QString &stamp) { return stamp.left(10); }

} // namespace

// Each half fills its own %1 and %2 before the two are joined; joined first, the shared marker
// numbers would take the arguments in the wrong places.
QString pageLine(int page, int pages)
{
    return QString::fromUtf8("第 %1 页，共 %2 页").arg(page).arg(pages) + QStringLiteral(" / page %1 of %2").arg(page).arg(pages);
}

// points must not be empty, since the first one is read unchecked; runCertificate() refuses an
// empty record before it gets here. Page numbers are not part of the body, so the same markup
// serves the PDF and the HTML.
QString certificateBody(const QList<QJsonObject> &points, const CertificateFacts &facts)
{
    const QJsonObject &first = points.front();
    QString h;
    h += QStringLiteral("<h1 align=\"center\">%1</h1>").arg(label("校准证书", "Calibration Certificate"));
    h += QStringLiteral("<p align=\"center\">%1: <b>%2</b></p>").arg(label("证书编号", "Certificate No."), esc(facts.number));

    QString facts1;
    facts1 += row(label("校准实验室", "Laboratory"), orDash(distinct(points, QStringLiteral("lab_name"))));
    facts1 += row(label("地址", "Address"), orDash(distinct(points, QStringLiteral("lab_address"))));
    // Id and model come from the first point alone, which relies on a record holding the
    // calibration of one sensor.
    facts1 += row(label("被校传感器", "Sensor"),
                  QStringLiteral("%1, %2 %3").arg(esc(text(first, QStringLiteral("sensor_id"))), label("型号", "model"),
                                                  esc(text(first, QStringLiteral("model")))));
    QStringList lines;
    // Connections are compared as whole lines, so a sensor read at two baud rates is listed twice
    // and one that never changed is listed once.
    for (const QJsonObject &o : points) {
        const QString port = QStringLiteral("%1 (%2), %3 baud, %4 %5")
                                 .arg(text(o, QStringLiteral("port")), text(o, QStringLiteral("device")),
                                      QString::number(o.value(QStringLiteral("rate")).toInt()), label("站号", "station"),
                                      QString::number(o.value(QStringLiteral("station")).toInt()));
        if (!lines.contains(port))
            lines << port;
    }
    // The lines are still plain text here and are escaped once, after joining. The references
    // below are escaped piece by piece instead, because they are joined with a line break tag.
    facts1 += row(label("连接", "Connection"), esc(lines.join(QStringLiteral("; "))));

    // Each reference once, with the uncertainties it was used with: a
    // humidity generator for the salts, a thermometer for the bath.
    lines.clear();
    // Runs parallel to lines: entry i holds the uncertainties of reference i, so both lists must
    // grow together.
    QList<QStringList> uncertainties; // by line, "U = 1.0 %Rh"
    bool expired = false;
    for (const QJsonObject &o : points) {
        QStringList parts;
        parts << esc(text(o, QStringLiteral("ref_id")).isEmpty() ? Dash : text(o, QStringLiteral("ref_id")));
        if (!text(o, QStringLiteral("ref_serial")).isEmpty())
            parts << label("序列号", "serial") + QLatin1Char(' ') + esc(text(o, QStringLiteral("ref_serial")));
        if (!text(o, QStringLiteral("ref_certificate")).isEmpty())
            parts << label("溯源证书", "traceable by certificate") + QLatin1Char(' ') + esc(text(o, QStringLiteral("ref_certificate")));
        if (!text(o, QStringLiteral("ref_due")).isEmpty())
            parts << label("有效期至", "due") + QLatin1Char(' ') + esc(text(o, QStringLiteral("ref_due")));
        // Id, serial, certificate and due date together identify a reference; the same instrument
        // under a new certificate gets a line of its own.
        const QString line = parts.join(QStringLiteral(", "));
        if (!lines.contains(line)) {
            lines << line;
            uncertainties << QStringList();
        }
        QStringList &us = uncertainties[lines.indexOf(line)];
        for (const QuantityInfo &q : Quantities) {
            const QString u = text(o, QLatin1String(q.prefix) + QStringLiteral("ref_uncertainty"));
            const QString stated = QStringLiteral("U = %1 %2").arg(esc(u), QString::fromUtf8(q.unit()));
            if (!u.isEmpty() && !us.contains(stated))
                us << stated;
        }
        // One point taken with an expired reference is enough to put the note on the whole
        // certificate.
        expired = expired || o.value(QStringLiteral("ref_expired")).toBool();
    }
    // The uncertainties are added only after all points are read, because the bare line is the key
    // that later points are matched by. A reference used at 1.0 and at 1.2 ends up as one line
    // with "U = 1.0 %Rh, U = 1.2 %Rh (k = 2)".
    for (int i = 0; i < lines.size(); ++i)
        if (!uncertainties[i].isEmpty())
            lines[i] += QStringLiteral(", ") + uncertainties[i].join(QStringLiteral(", ")) + QStringLiteral(" (k = 2)");
    QString refs = lines.join(QStringLiteral("<br/>"));
    if (expired)
        refs += QStringLiteral("<br/><b>%1</b>")
                    .arg(label("标准器已过校准有效期，按操作员要求仍使用",
                               "the reference was past its due date and used all the same (--allow-expired-reference)"));
    facts1 += row(label("标准器及溯源", "Reference and traceability"), refs);

    const QStringList temps = distinct(points, QStringLiteral("ambient_temp")), hums = distinct(points, QStringLiteral("ambient_hum"));
    // "Not recorded" needs both to be missing; if just one was typed, the other shows as a dash.
    facts1 += row(label("环境条件", "Environment"),
                  temps.isEmpty() && hums.isEmpty()
                      ? label("未记录", "not recorded")
                      : QStringLiteral("%1 %2 %3, %4 %5 %6")
                            .arg(label("温度", "temperature"), orDash(temps), QString::fromUtf8(Quantities[0].unit()),
                                 label("湿度", "humidity"), orDash(hums), QString::fromUtf8(Quantities[1].unit())));
    // Each quantity lists its own distinct bounds, and a quantity that no point measured adds
    // nothing. The text stays plain until it is escaped in the method row.
    QStringList bounds;
    for (const QuantityInfo &q : Quantities)
        for (const QString &b : distinct(points, QLatin1String(q.prefix) + QStringLiteral("spread_bound")))
            bounds << QStringLiteral("%1 ≤ %2 %3").arg(label(q.zh, q.en).toLower(), b, QString::fromUtf8(q.unit()));
    QStringList tools;
    for (const QJsonObject &o : points) {
        const QString t = text(o, QStringLiteral("tool")) + QLatin1Char(' ') + text(o, QStringLiteral("version"));
        if (!tools.contains(t))
            tools << t;
    }
    // Window and reads list every distinct value over the points, so windows of 60 s and 120 s
    // read "60, 120 s".
    facts1 += row(label("校准方法", "Method"),
                  QString::fromUtf8("传感器与标准器置于同一环境，稳定后每秒读数一次") +
                      QStringLiteral(" / the sensor beside the reference, read once a second once settled: ") +
                      QStringLiteral("%1 %2 s, %3 %4, %5 %6; %7")
                          .arg(label("窗口", "window"), orDash(distinct(points, QStringLiteral("window_s"))),
                               label("波动", "spread"), esc(bounds.join(QStringLiteral(", "))),
                               label("读数", "reads"), orDash(distinct(points, QStringLiteral("reads"))),
                               esc(tools.join(QStringLiteral(", ")))));
    // Fixed wording, not derived from the record: it has to agree with how the uncertainties
    // stored in the points were worked out. The resolution term, 0.01/√12, is about 0.0029.
    facts1 += row(label("不确定度", "Uncertainty"),
                  QString::fromUtf8("扩展不确定度 U，k = 2：标准器、分辨力 0.01/√12、平均值的标准偏差 s/√n、窗口内波动/√12 的方和根") +
                      QStringLiteral(" / expanded, k = 2, root sum of squares of the reference, the resolution "
                                     "0.01/√12, the mean's s/√n and the spread/√12"));
    h += QStringLiteral("<table class=\"facts\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">%1</table>").arg(facts1);

    // The points: each as found, and as left where offsets were written.
    h += QStringLiteral("<h2>%1</h2>").arg(label("校准结果", "Results"));
    QString t = QStringLiteral("<tr>");
    // These eight headings must stay in step with the eight cells that pointRows() writes.
    for (const QString &head : {label("量", "Quantity"), label("参考值", "Reference"), label("阶段", "Phase"),
                                label("平均值", "Mean"), label("误差", "Error"), QStringLiteral("U (k = 2)"),
                                label("允差", "Tolerance"), label("结论", "Conformity")})
        t += QStringLiteral("<th>%1</th>").arg(head);
    t += QStringLiteral("</tr>");
    QString offsets;
    // Appends one result row to t and, where it applies, one row to offsets, so a single pass over
    // the points fills both tables.
    const auto pointRows = [&](const QJsonObject &o, const QuantityInfo &q) {
        const QString k = QLatin1String(q.prefix);
        // A point need not cover both quantities; without a reference for this one there is
        // nothing to judge and no row.
        if (!o.contains(k + QStringLiteral("ref")))
            return;
        const bool left = text(o, QStringLiteral("phase")) == QLatin1String("as-left");
        const QString unit = QLatin1Char(' ') + QString::fromUtf8(q.unit());
        // Reference and tolerance are strings and keep the digits as typed, while mean, error and
        // U are numbers set to three decimals.
        t += QStringLiteral("<tr><td style=\"white-space: nowrap\">%1</td><td style=\"white-space: nowrap\" align=\"right\">%2</td><td style=\"white-space: nowrap\">%3</td><td align=\"right\">%4</td>"
                            "<td align=\"right\">%5</td><td align=\"right\">%6</td><td align=\"right\">%7</td><td>%8</td></tr>")
                 .arg(label(q.zh, q.en), esc(text(o, k + QStringLiteral("ref"))) + unit,
                      left ? label("校准后", "as left") : label("校准前", "as found"),
                      figure(o, k + QStringLiteral("mean"), 3), figure(o, k + QStringLiteral("error"), 3, true),
                      figure(o, k + QStringLiteral("uncertainty"), 3),
                      QStringLiteral("±") + esc(text(o, k + QStringLiteral("tolerance"))),
                      conformityText(text(o, k + QStringLiteral("conformity"))));
        // An offset is listed only for an as-left point that carries a new one. Offsets are
        // hundredths, hence two decimals.
        if (left && o.value(k + QStringLiteral("offset_new")).isDouble())
            offsets += QStringLiteral("<tr><td style=\"white-space: nowrap\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td><td align=\"right\">%4</td></tr>")
                           .arg(label(q.zh, q.en), esc(text(o, k + QStringLiteral("ref"))) + unit,
                                figure(o, k + QStringLiteral("offset_old"), 2) + unit,
                                figure(o, k + QStringLiteral("offset_new"), 2) + unit);
    };
    // As-left points are skipped here and reach the table through the as-found point whose id they
    // name. With A as found and B as left, both measuring both quantities, the rows run:
    // temperature A, temperature B, humidity A, humidity B. That keeps before and after next to
    // each other whatever lines stand between them in the record.
    for (const QJsonObject &found : points) {
        if (text(found, QStringLiteral("phase")) == QLatin1String("as-left"))
            continue;
        const QString id = text(found, QStringLiteral("id"));
        for (const QuantityInfo &q : Quantities) {
            pointRows(found, q);
            for (const QJsonObject &left : points)
                if (text(left, QStringLiteral("as_found")) == id)
                    pointRows(left, q);
        }
    }
    h += QStringLiteral("<table class=\"grid\" width=\"98%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" style=\"border-collapse: collapse\">%1</table>").arg(t);

    h += QStringLiteral("<h2>%1</h2>").arg(label("写入的修正值", "Offsets written"));
    if (offsets.isEmpty())
        h += QStringLiteral("<p>%1</p>").arg(label("未写入", "none"));
    else
        h += QStringLiteral("<table class=\"grid\" width=\"70%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" style=\"border-collapse: collapse\">"
                            "<tr><th>%1</th><th>%2</th><th>%3</th><th>%4</th></tr>%5</table>")
                 .arg(label("量", "Quantity"), label("参考值", "Reference"), label("原值", "Old"), label("新值", "New"), offsets);

    QString rules;
    // Points judged under different rules each have their rule spelled out, in the order the rules
    // first appear.
    for (const QString &r : distinct(points, QStringLiteral("rule")))
        rules += esc(ruleText(r)) + QStringLiteral("<br/>");
    QString facts2;
    facts2 += row(label("判定规则", "Decision rule"), rules);
    const QStringList starts = distinct(points, QStringLiteral("started")), ends = distinct(points, QStringLiteral("finished"));
    // Takes the first start and the last finish in record order, which relies on points being
    // appended as they end. With no stamps, value() gives an empty string instead of reading out
    // of range. Equal days collapse into one date.
    QString from = date(starts.value(0)), to = date(ends.value(ends.size() - 1));
    facts2 += row(label("校准日期", "Date of calibration"), esc(from == to ? from : from + QStringLiteral(" – ") + to));
    facts2 += row(label("签发日期", "Date of issue"), facts.issued.toString(Qt::ISODate));
    facts2 += row(label("校准员", "Operator"), orDash(distinct(points, QStringLiteral("operator"))));
    facts2 += row(label("软件", "Software"), QStringLiteral("ht7250 " HT_VERSION));
    // Room to sign above the line.
    facts2 += QStringLiteral("<tr><td class=\"k\" valign=\"bottom\"><br/><br/>%1</td>"
                             "<td valign=\"bottom\">______________________________</td></tr>")
                  .arg(label("签名", "Signature"));
    h += QStringLiteral("<table class=\"facts\" width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">%1</table>").arg(facts2);
    return h;
}

// The body goes in as finished markup, while title and font name are escaped here. All three are
// filled by one arg() call, so a "%3" inside a certificate number stays text and is not replaced
// by the body.
QString certificateHtml(const QString &body, const QString &fontFamily, const QString &title)
{
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
               "body { font-family: \"%2\", sans-serif; font-size: 9pt; max-width: 180mm; margin: 1em auto; }\n"
               "h1 { font-size: 16pt; text-align: center; } h2 { font-size: 11pt; margin: 1em 0 0.3em; }\n"
               "table { border-collapse: collapse; width: 100%; } td, th { padding: 2px 4px; vertical-align: top; }\n"
               "table.grid td, table.grid th { border: 1px solid #444; } table.grid th { background: #e8e8e8; }\n"
               "td.k { color: #333; white-space: nowrap; } .footer { text-align: center; margin-top: 1em; }\n"
               "@page { size: A4; margin: 15mm; }\n"
               "@media print { body { margin: 0; max-width: none; } }\n"
               "</style></head><body>\n%3\n</body></html>\n")
        .arg(title.toHtmlEscaped(), fontFamily.toHtmlEscaped(), body);
}

} // namespace cli
