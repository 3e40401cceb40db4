#include "form_look.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QtMath>
#include <utility>

#include "form_view.h"

namespace {

// The rows a text's ink takes, in the screen's pixels, when a field draws it
// on the baseline `baseline`: drawn as the field draws it, since a font
// engine may place glyphs at a scale otherwise than their metrics say, and
// at the same fraction of a screen pixel.
std::pair<int, int> inkRows(const QFont &font, const QString &text, qreal scale, int baseline)
{
    const QFontMetrics fm(font);
    const QSize size(fm.horizontalAdvance(text) + 4, baseline + 2 * fm.height());
    QImage image(QSize(qCeil(size.width() * scale), qCeil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, baseline), text);
    painter.end();
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 0) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

// A field centres its line, whose CJK ascent and descent are a third taller
// than the field: the digits (what its texts are) came out below the
// middle, on the bottom border above 100 %. Text margins move the line by
// the whole pixels that bring the ink to the middle of the field's inside,
// as near as the field's own centring of the line allows. The ink is that
// of the digits, and of the text the field is made with where it holds
// another (the parity list's 无校验).
void centreDigits(QLineEdit &field, qreal scale)
{
    QStyleOptionFrame opt;
    opt.initFrom(&field);
    opt.rect = field.rect();
    opt.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &field) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect inside = field.style()->subElementRect(QStyle::SE_LineEditContents, &opt, &field);
    const QFontMetrics fm(field.font());
    const QString sample = QStringLiteral("0123456789") + field.text();
    const int insideTop = qRound(inside.top() * scale);
    const int insideBottom = qRound((inside.bottom() + 1) * scale) - 1;
    // The ink on a baseline, found once for each fraction of a screen pixel
    // the baseline falls on.
    QHash<int, std::pair<int, int>> inkFrom;
    auto inkOn = [&](int baseline) {
        const qreal at = baseline * scale;
        const int phase = qRound((at - qFloor(at)) * 64);
        auto it = inkFrom.find(phase);
        if (it == inkFrom.end()) {
            const auto [top, bottom] = inkRows(field.font(), sample, scale, baseline);
            it = inkFrom.insert(phase, {top - qFloor(at), bottom - qFloor(at)});
        }
        return std::pair{it->first + qFloor(at), it->second + qFloor(at)};
    };
    // The gaps above and below the ink, in the screen's pixels, with the line
    // centred in a box as the field centres it: in whole pixels of its own.
    auto gaps = [&](const QRect &box) {
        const auto [top, bottom] = inkOn(box.top() + (box.height() - fm.height() + 1) / 2 + fm.ascent());
        return std::pair{top - insideTop, insideBottom - bottom};
    };
    QMargins best;
    const auto [above, below] = gaps(inside);
    int bestOff = qAbs(above - below);
    for (int t = -fm.height() / 2; t <= fm.height() / 2; ++t) {
        for (int b = 0; b <= fm.height() / 2; ++b) {
            const QRect box = inside.adjusted(0, t, 0, -b);
            const auto [a, u] = gaps(box);
            // The field clips its line to the box: the ink stays inside it.
            const bool clipped = a + insideTop < qRound(box.top() * scale)
                                 || insideBottom - u > qRound((box.bottom() + 1) * scale) - 1;
            if (!clipped && a >= 0 && u >= 0 && qAbs(a - u) < bestOff) {
                best = QMargins(0, t, 0, b);
                bestOff = qAbs(a - u);
            }
        }
    }
    field.setTextMargins(best);
}

} // namespace

void applyFormLook(QWidget &window)
{
    using form::control;
    QLabel *const counters[] = {control<QLabel>(window, "lblCounter"),
                                control<QLabel>(window, "lblErrCounter")};
    QLabel *const lamps[] = {control<QLabel>(window, "imgConnected"), control<QLabel>(window, "ImgYellow"),
                             control<QLabel>(window, "imgNotConnected")};
    window.setFixedSize(607, 454);
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint);

    // One fixed palette, whatever the desktop theme: grey window, black texts.
    QPalette pal;
    const QColor grey(0xE0, 0xE0, 0xE0);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, grey);
        pal.setColor(group, QPalette::WindowText, Qt::black);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::AlternateBase, QColor(0xF0, 0xF0, 0xF0));
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::Button, grey);
        pal.setColor(group, QPalette::ButtonText, Qt::black);
        pal.setColor(group, QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
        pal.setColor(group, QPalette::ToolTipText, Qt::black);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
        pal.setColor(group, QPalette::Light, Qt::white);
        pal.setColor(group, QPalette::Midlight, QColor(0xEA, 0xEA, 0xEA));
        pal.setColor(group, QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
        pal.setColor(group, QPalette::Dark, QColor(0x80, 0x80, 0x80));
        pal.setColor(group, QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, grey);
    pal.setColor(QPalette::Disabled, QPalette::Button, grey);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::Disabled, QPalette::Base, grey);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    control<QWidget>(window, "Picture2")->setAutoFillBackground(true);
    // What changes at every exchange paints its own grey, so that the group
    // box, the window and the lamps behind are not repainted each time. The
    // form places the counters: at their own size, a new count does not post
    // their group box a layout request, with its wake-up of the event loop.
    for (QLabel *w : counters) {
        w->setAutoFillBackground(true);
        w->setFixedSize(w->size());
    }
    // A lamp picture without a transparent pixel covers its whole label: no
    // grey needs painting under it first (green and yellow; red has a clear
    // corner and keeps its grey).
    for (QLabel *lamp : lamps) {
        if (lamp->hasScaledContents() && lamp->contentsRect() == lamp->rect()
            && !lamp->pixmap().hasAlphaChannel())
            lamp->setAttribute(Qt::WA_OpaquePaintEvent);
        else
            lamp->setAutoFillBackground(true);
    }
    // Line1_0 covers the event counter's last column; a counter change that
    // left that column out no longer repaints the line. Equal margins keep the
    // text where it was.
    counters[1]->setContentsMargins(1, 0, 1, 0);
    // A line edit paints its whole box (frame and base; the tool's style
    // sees to the frame above 100 %), so a changed value need not repaint
    // the group box and the window behind it.
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(edit->parentWidget()))
            edit->setAttribute(Qt::WA_OpaquePaintEvent);
    // The hex boxes hold ASCII only; a Latin face with a tighter line than the
    // CJK one fits two whole lines in their 33 pixels.
    QFont hex(QStringLiteral("Arial"));
    hex.setPointSize(9);
    // What the replies rewrite is digits, A to F, blanks, dots and minus signs:
    // nothing that needs shaping, which was most of laying out a reply.
    hex.setStyleStrategy(QFont::PreferNoShaping);
    QFont plain;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    for (QLabel *w : counters)
        w->setFont(plain);
    for (int row = 0; row < form::ValueRows; ++row)
        control<QLineEdit>(window, QStringLiteral("txtValue_%1").arg(row).toLatin1().constData())->setFont(plain);
    // After the fonts: the one-line fields set their digits in the middle.
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        centreDigits(*edit, window.devicePixelRatioF());
    for (QPlainTextEdit *box : {control<QPlainTextEdit>(window, "txtCommand"),
                                control<QPlainTextEdit>(window, "txtState")}) {
        box->setFont(hex);
        box->document()->setDocumentMargin(1);
        // An eight-register reply is three lines in a box that shows two.
        QObject::connect(box, &QPlainTextEdit::textChanged, box,
                         [box] { box->setToolTip(box->toPlainText()); });
        // A reply's second line changes the range of the vertical bar, and at
        // each change Qt lays the box out again to show or hide its bars. With
        // both bars always off that moves nothing, but it marks the opaque
        // regions of the box, its group and the window stale, to be summed up
        // again over the whole form at the next paint: twice an exchange. Qt
        // has no setting for it: what the box itself takes from its bars'
        // range is that queued layout alone, so all of it is cut, without
        // naming Qt's own slot. tst_window_cost fails if there is nothing to
        // cut any more, or if the layout still comes.
        if (box->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            && box->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            for (QScrollBar *bar : {box->verticalScrollBar(), box->horizontalScrollBar()})
                QObject::disconnect(bar, &QScrollBar::rangeChanged, box, nullptr);
    }

    for (QWidget *w : neverShown(window)) {
        w->hide();
        w->setEnabled(false);
    }

    for (QComboBox *combo : window.findChildren<QComboBox *>()) {
        // A style-sheeted list takes no palette from the window, nor do its
        // field, its drop-down and its scroll bar (view() makes the drop-down).
        combo->view();
        combo->setPalette(pal);
        for (QWidget *part : combo->findChildren<QWidget *>())
            part->setPalette(pal);
    }
}

QList<QWidget *> neverShown(const QWidget &window)
{
    QList<QWidget *> hidden;
    for (const char *name : {"txtValue_5", "txtValue_6", "txtValue_7", "cmdSet_3", "cmdSet_4",
                             "cmdSet_5", "lblDanWei_12", "lblDanWei_9", "lblDanWei_11", "Label2_2",
                             "Label2_6", "Label2_0", "txtSetID_1", "cmdChangeID"})
        hidden << form::control<QWidget>(window, name);
    return hidden;
}
