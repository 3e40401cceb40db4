#include "form_look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>

#include "ui_frmmain.h"

namespace {

// A field centres its line, whose CJK ascent and descent are a third taller
// than the field: the digits (what its texts are) came out below the
// middle, on the bottom border above 100 %. Text margins move the line by
// the whole pixels that bring the ink to the middle of the field's inside,
// as near as the field's own centring of the line allows. The ink is that
// of the digits, and of the text the field is made with where it holds
// another (the parity list's 无校验), as the glyphs come out at the screen's
// scale, where they are drawn at their own size.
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
    QFont drawn = field.font();
    drawn.setPointSizeF(drawn.pointSizeF() * scale);
    const QFontMetricsF glyphs(drawn);
    const QRectF ink = glyphs.tightBoundingRect(QStringLiteral("0123456789")).united(glyphs.tightBoundingRect(field.text()));
    const qreal middle = (inside.top() + inside.height() / 2.0) * scale;
    // Where the field puts the ink in a box: the line centred, in whole
    // pixels; in the screen's pixels.
    auto inkAt = [&](int top, int height) {
        const int baseline = top + (height - fm.height() + 1) / 2 + fm.ascent();
        return QRectF(0, baseline * scale + ink.top(), 1, ink.height());
    };
    QMargins best;
    qreal bestOff = qAbs(inkAt(inside.top(), inside.height()).center().y() - middle);
    for (int t = -fm.height(); t <= fm.height(); ++t) {
        for (int b = 0; b <= fm.height(); ++b) {
            const QRect box = inside.adjusted(0, t, 0, -b);
            const QRectF at = inkAt(box.top(), box.height());
            const qreal off = qAbs(at.center().y() - middle);
            // The field clips its line to the box: the ink stays inside it.
            if (off + 0.01 < bestOff && at.top() >= box.top() * scale && at.bottom() <= (box.bottom() + 1) * scale) {
                best = QMargins(0, t, 0, b);
                bestOff = off;
            }
        }
    }
    field.setTextMargins(best);
}

} // namespace

void applyFormLook(QWidget &window, Ui::frmMain &ui)
{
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
    ui.Picture2->setAutoFillBackground(true);
    // What changes at every exchange paints its own grey, so that the group
    // box, the window and the lamps behind are not repainted each time. The
    // form places the counters: at their own size, a new count does not post
    // their group box a layout request, with its wake-up of the event loop.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.lblCounter, ui.lblErrCounter}) {
        w->setAutoFillBackground(true);
        w->setFixedSize(w->size());
    }
    // A lamp picture without a transparent pixel covers its whole label: no
    // grey needs painting under it first (green and yellow; red has a clear
    // corner and keeps its grey).
    for (QLabel *lamp : {ui.imgConnected, ui.ImgYellow, ui.imgNotConnected}) {
        if (lamp->hasScaledContents() && lamp->contentsRect() == lamp->rect()
            && !lamp->pixmap().hasAlphaChannel())
            lamp->setAttribute(Qt::WA_OpaquePaintEvent);
        else
            lamp->setAutoFillBackground(true);
    }
    // Line1_0 covers the event counter's last column; a counter change that
    // left that column out no longer repaints the line. Equal margins keep the
    // text where it was.
    ui.lblErrCounter->setContentsMargins(1, 0, 1, 0);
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
    for (QWidget *w : std::initializer_list<QWidget *>{ui.lblCounter, ui.lblErrCounter})
        w->setFont(plain);
    for (QLineEdit *field : {ui.txtValue_0, ui.txtValue_1, ui.txtValue_2, ui.txtValue_3,
                             ui.txtValue_4, ui.txtValue_5, ui.txtValue_6, ui.txtValue_7})
        field->setFont(plain);
    // After the fonts: the one-line fields set their digits in the middle.
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        centreDigits(*edit, window.devicePixelRatioF());
    for (QPlainTextEdit *box : {ui.txtCommand, ui.txtState}) {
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

    for (QWidget *w : neverShown(ui)) {
        w->hide();
        w->setEnabled(false);
    }

    for (QComboBox *combo : {ui.Combo1, ui.Combo2, ui.Combo3, ui.Combo4, ui.Combo5}) {
        // A style-sheeted list takes no palette from the window, nor do its
        // field, its drop-down and its scroll bar (view() makes the drop-down).
        combo->view();
        combo->setPalette(pal);
        for (QWidget *part : combo->findChildren<QWidget *>())
            part->setPalette(pal);
    }
}

QList<QWidget *> neverShown(Ui::frmMain &ui)
{
    return {ui.txtValue_5,  ui.txtValue_6, ui.txtValue_7,   ui.cmdSet_3,   ui.cmdSet_4,
            ui.cmdSet_5,    ui.lblDanWei_12, ui.lblDanWei_9, ui.lblDanWei_11, ui.Label2_2,
            ui.Label2_6,    ui.Label2_0,   ui.txtSetID_1,   ui.cmdChangeID};
}

void buildForm(QWidget &window, Ui::frmMain &ui)
{
    ui.setupUi(&window);
    applyFormLook(window, ui);
}
