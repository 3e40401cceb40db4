// The main window's form as Designer holds it: every control under its name,
// kind, place, size and first text, the lamp pictures and the fit of the texts,
// in the language HT7250_LANG names (Chinese unless it is "en").
#include "form_look.h"
#include "frmmain.h"
#include "han_text.h"
#include "language.h"
#include "line_shape.h"
#include "tool_style.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTest>
#include "needs.h"

namespace {

enum Flag { Plain = 0, Centred = 1, Red = 2, Arial = 4 };

const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGrey(0xD4, 0xD0, 0xC8);
// QLineEdit keeps this much blank inside its contents, left and right.
constexpr int kLineEditMargin = 2;

QString shownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    return w->isWindow() ? w->windowTitle() : QString();
}

Qt::Alignment alignmentOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->alignment();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->alignment();
    return {};
}

// The ink of one line of `text` whose line box starts at `lineTop`.
QRect inkOfLine(const QFontMetrics &fm, const QString &text, int lineTop)
{
    return fm.tightBoundingRect(text).translated(0, lineTop + fm.ascent());
}

// Where a line edit lays out and clips its line: inside its frame.
QRect insideOf(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
}

// How much of a control its later siblings leave uncovered, from its left
// edge: a field or a list laid over a caption's blank tail hides that part.
int uncoveredWidth(const QWidget *w, const QList<QWidget *> &neverShown)
{
    const QRect box = w->geometry();
    int right = box.right() + 1;
    bool after = false;
    for (QObject *o : w->parentWidget()->children()) {
        auto *sibling = qobject_cast<QWidget *>(o);
        if (sibling == w)
            after = true;
        else if (after && sibling && !neverShown.contains(sibling) && sibling->geometry().intersects(box)
                 && sibling->geometry().left() > box.left())
            right = std::min(right, sibling->geometry().left());
    }
    return right - box.left();
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controls_data();
    void controls();
    void comboLists_data();
    void comboLists();
    void lampPictures_data();
    void lampPictures();
    void lampStack();
    void lines_data();
    void lines();
    void icon();
    void captionsFitWidth();
    void textsFitHeight();
    void fieldTextsCentred();

private:
    template<typename T>
    T *control(const char *name)
    {
        return m_window.findChild<T *>(QString::fromLatin1(name));
    }
    QString formFontMissing() const;
    // The form's text as it must show in the language under test.
    void checkText(const QString &shown, const QString &chinese) const;
    bool m_english = false;

    QWidget m_window;
};

void TestLayout::initTestCase()
{
    // Frames and margins as the tool draws them, not as the test's default style would.
    useToolStyle();
    const Language language = languageFromEnvironment().language;
    QVERIFY(useLanguage(language));
    m_english = language == Language::English;
    frmMain::setUpBareForm(m_window);
    m_window.ensurePolished();
}

void TestLayout::controls_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");

    auto row = [](const char *name, const char *kind, const char *parent, QRect geometry,
                  const char *text, int flags = Plain) {
        QTest::newRow(name) << QByteArray(kind) << QString::fromLatin1(parent) << geometry
                            << QString::fromUtf8(text) << flags;
    };
    const char *L = "QLabel", *B = "QPushButton", *E = "QLineEdit", *C = "QComboBox";

    row("frmMain", "QWidget", "", {0, 0, 607, 454}, "HT7250K 温湿度传感器工具软件V14.11.13");
    row("Frame5", "QGroupBox", "frmMain", {8, 8, 161, 441}, "串口设置");
    row("Frame10", "QGroupBox", "frmMain", {176, 8, 425, 49}, "MODBUS设置");
    row("Frame12", "QGroupBox", "frmMain", {176, 64, 425, 81}, "设备地址修改操作");
    row("Frame3", "QGroupBox", "frmMain", {176, 152, 425, 297}, "数据及参数查询");

    row("Label3", L, "Frame5", {24, 16, 73, 17}, "串口号");
    row("Combo1", C, "Frame5", {72, 16, 57, 20}, "COM4");
    row("Label5_2", L, "Frame5", {24, 40, 41, 17}, "波特率");
    row("Combo2", C, "Frame5", {72, 40, 57, 20}, "9600");
    row("Label5_0", L, "Frame5", {24, 64, 41, 17}, "校验位");
    row("Combo3", C, "Frame5", {72, 64, 57, 20}, "无校验");
    row("Label5_1", L, "Frame5", {24, 88, 41, 17}, "数据位");
    row("Combo4", C, "Frame5", {72, 88, 57, 20}, "8");
    row("Label5_3", L, "Frame5", {24, 112, 41, 17}, "停止位");
    row("Combo5", C, "Frame5", {72, 112, 57, 20}, "1");
    row("Picture2", "QFrame", "Frame5", {40, 144, 60, 17}, "");
    row("imgConnected", L, "Picture2", {24, 0, 16, 16}, "");
    row("ImgYellow", L, "Picture2", {24, 0, 16, 16}, "");
    row("imgNotConnected", L, "Picture2", {24, 0, 15, 16}, "");
    row("cmdCom", B, "Frame5", {8, 168, 65, 25}, "打开串口");
    row("Command1", B, "Frame5", {88, 168, 65, 25}, "关闭串口");
    row("Label7", L, "Frame5", {8, 200, 89, 17}, "串口发送数据");
    row("txtCommand", "QPlainTextEdit", "Frame5", {8, 224, 145, 29}, "");
    row("Label1_0", L, "Frame5", {8, 256, 89, 17}, "串口接收数据");
    row("txtState", "QPlainTextEdit", "Frame5", {8, 272, 145, 33}, "");
    row("Label1_1", L, "Frame5", {8, 312, 129, 17}, "成功接收/循环 计数");
    row("lblErrCounter", L, "Frame5", {8, 336, 65, 17}, "0", Centred);
    row("Line1_0", "LineShape", "Frame5", {72, 336, 9, 17}, "");
    row("lblCounter", L, "Frame5", {88, 336, 65, 17}, "0", Centred);
    row("Label1_2", L, "Frame5", {8, 360, 129, 17}, "适用产品型号", Red);
    row("Label1_4", L, "Frame5", {8, 384, 105, 17}, "HT7250J HT7250K");

    row("Label8_0", L, "Frame10", {8, 24, 57, 17}, "设备地址");
    row("txtStationID", E, "Frame10", {56, 24, 33, 18}, "2", Centred);
    row("Label8_3", L, "Frame10", {104, 24, 57, 17}, "功 能 码");
    row("txtFunID", E, "Frame10", {152, 24, 33, 18}, "3", Centred);
    row("Label8_1", L, "Frame10", {192, 24, 57, 17}, "超始地址");
    row("txtStartID", E, "Frame10", {240, 24, 33, 18}, "0", Centred);
    row("Label8_2", L, "Frame10", {288, 24, 49, 17}, "数据长度");
    row("txtDataLength", E, "Frame10", {336, 24, 33, 18}, "8", Centred);

    row("Label2_7", L, "Frame12", {16, 26, 121, 17}, "地址       ");
    row("txtSetID_0", E, "Frame12", {72, 24, 29, 18}, "1");
    row("txtSetID_1", E, "Frame12", {128, 24, 37, 18}, "1");
    row("cmdChangeID", B, "Frame12", {184, 16, 81, 25}, "执行");
    row("cmdReadAdd", B, "Frame12", {288, 16, 81, 25}, "读地址");
    row("Label2_13", L, "Frame12", {16, 56, 393, 17}, "HT72系列通过产品内部拔码开关修改地址");

    row("lblDanWei_2", L, "Frame3", {16, 24, 93, 20}, "温度值");
    row("txtValue_0", E, "Frame3", {112, 24, 67, 18}, "0", Centred);
    row("lblDanWei_0", L, "Frame3", {184, 24, 57, 17}, "℃", Red | Arial);
    row("lblDanWei_1", L, "Frame3", {16, 48, 93, 20}, "湿度值");
    row("txtValue_1", E, "Frame3", {112, 48, 67, 18}, "0", Centred);
    row("lblDanWei_3", L, "Frame3", {184, 48, 41, 17}, "%Rh", Red | Arial);
    row("lblDanWei_6", L, "Frame3", {16, 72, 93, 20}, "温度误差校准");
    row("txtValue_2", E, "Frame3", {112, 72, 67, 18}, "0", Centred);
    row("cmdSet_0", B, "Frame3", {208, 72, 57, 18}, "设置");
    row("Label2_4", L, "Frame3", {272, 72, 145, 17}, "值范围为：-10.00到10.00", Red);
    row("lblDanWei_5", L, "Frame3", {16, 96, 93, 20}, "湿度误差校准");
    row("txtValue_3", E, "Frame3", {112, 96, 67, 18}, "0", Centred);
    row("cmdSet_1", B, "Frame3", {208, 96, 57, 18}, "设置");
    row("Label2_1", L, "Frame3", {272, 96, 145, 17}, "值范围为：-10.00到10.00", Red);
    row("lblDanWei_7", L, "Frame3", {16, 120, 93, 20}, "波特率");
    row("txtValue_4", E, "Frame3", {112, 120, 67, 18}, "0", Centred);
    row("cmdSet_2", B, "Frame3", {208, 120, 57, 18}, "设置");
    row("Label2_3", L, "Frame3", {272, 120, 145, 17}, "值:2400,4800,9600,19200", Red);
    row("lblDanWei_12", L, "Frame3", {16, 144, 93, 20}, "温度误差校准");
    row("txtValue_5", E, "Frame3", {112, 144, 67, 18}, "0", Centred);
    row("cmdSet_3", B, "Frame3", {208, 144, 57, 18}, "设置");
    row("Label2_2", L, "Frame3", {272, 144, 137, 17}, "值范围为：1，2，4，8", Red);
    row("lblDanWei_9", L, "Frame3", {16, 168, 93, 20}, "湿度误差校准");
    row("txtValue_6", E, "Frame3", {112, 168, 67, 18}, "0", Centred);
    row("cmdSet_4", B, "Frame3", {208, 168, 57, 18}, "设置");
    row("Label2_6", L, "Frame3", {272, 168, 145, 17}, "值范围为：4000-4095", Red);
    row("lblDanWei_11", L, "Frame3", {16, 192, 93, 20}, "DA输出最小值");
    row("txtValue_7", E, "Frame3", {112, 192, 67, 18}, "0", Centred);
    row("cmdSet_5", B, "Frame3", {208, 192, 57, 18}, "设置");
    row("Label2_0", L, "Frame3", {272, 192, 137, 17}, "值范围为：750-9000", Red);
    row("Line2", "LineShape", "Frame3", {8, 232, 401, 1}, "");
    row("Label8_4", L, "Frame3", {16, 256, 81, 17}, "定时时长(ms)");
    row("txtTimerSet", E, "Frame3", {104, 256, 41, 18}, "1000");
    row("comDoOnce", B, "Frame3", {192, 248, 65, 25}, "单次");
    row("cmdOneM", B, "Frame3", {268, 248, 65, 25}, "循环");
    row("cmdStopOnce", B, "Frame3", {344, 248, 57, 25}, "停止");
}

void TestLayout::controls()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(int, flags);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QWidget *w = name == m_window.objectName() ? &m_window : m_window.findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name + " missing"));
    QCOMPARE(QByteArray(w->metaObject()->className()), kind);
    QCOMPARE(w->parentWidget() ? w->parentWidget()->objectName() : QString(), parent);
    QCOMPARE(w->geometry(), geometry);
    checkText(shownText(w), text);
    // The window class decides what stays hidden; the form shows everything.
    if (w->isWindow()) {
        QCOMPARE(w->minimumSize(), geometry.size());
        QCOMPARE(w->maximumSize(), geometry.size());
    } else {
        QVERIFY(!w->isHidden());
    }

    if (flags & Centred)
        QCOMPARE(alignmentOf(w) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(w->palette().color(QPalette::Active, QPalette::WindowText) == kRed, bool(flags & Red));
    QCOMPARE(w->palette().color(QPalette::Inactive, QPalette::WindowText) == kRed, bool(flags & Red));
    if (flags & Arial) {
        QCOMPARE(w->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w->font().pointSizeF(), 10.5);
        QCOMPARE(w->font().weight(), QFont::Normal);
        QVERIFY(!w->font().italic());
    } else {
        QCOMPARE(w->font(), m_window.font());
    }
}

void TestLayout::comboLists_data()
{
    QTest::addColumn<QStringList>("items");
    QStringList ports;
    for (int n = 1; n <= 25; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    QTest::newRow("Combo1") << ports;
    QTest::newRow("Combo3") << QStringList{QStringLiteral("无校验")};
    QTest::newRow("Combo4") << QStringList{QStringLiteral("8")};
    QTest::newRow("Combo5") << QStringList{QStringLiteral("1")};
    // Start-up fills Combo2's list; only its text matters here.
    QTest::newRow("Combo2") << QStringList();
}

void TestLayout::comboLists()
{
    QFETCH(QStringList, items);
    auto *combo = m_window.findChild<QComboBox *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(combo->lineEdit()->font(), m_window.font());
    if (items.isEmpty())
        return;
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown.size(), items.size());
    for (int i = 0; i < items.size(); ++i)
        checkText(shown[i], items[i]);
    // The shown text is a list item, so choosing another one is a change.
    QCOMPARE(combo->itemText(combo->currentIndex()), combo->currentText());
}

void TestLayout::lampPictures_data()
{
    QTest::addColumn<QColor>("disc");
    QTest::addColumn<QColor>("corner");
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QList<QColor>>("rim");

    QTest::newRow("imgConnected") << QColor(0x28, 0xFA, 0x02) << kGrey << QColor(Qt::white)
                                  << QList<QColor>{QColor(0x56, 0xA2, 0x02), QColor(0x77, 0xCE, 0x1B)};
    QTest::newRow("ImgYellow") << QColor(0xFA, 0xEE, 0x02) << kGrey << QColor(0xFE, 0xFD, 0xDF)
                               << QList<QColor>{QColor(0x1F, 0x1E, 0x00), QColor(0xDA, 0xD4, 0xAA)};
    QTest::newRow("imgNotConnected") << kRed << QColor(Qt::transparent) << QColor(Qt::white)
                                     << QList<QColor>{QColor(Qt::black)};
}

void TestLayout::lampPictures()
{
    QFETCH(QColor, disc);
    QFETCH(QColor, corner);
    QFETCH(QColor, highlight);
    QFETCH(QList<QColor>, rim);

    auto *lamp = m_window.findChild<QLabel *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(lamp);
    QVERIFY(lamp->hasScaledContents());
    checkText(lamp->toolTip(), QStringLiteral("数据采集通讯状态指示"));
    const QImage img = lamp->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(img.size(), QSize(16, 16));

    QCOMPARE(img.pixelColor(8, 8), disc);
    QCOMPARE(img.pixelColor(10, 10), disc);
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)}) {
        const QColor c = img.pixelColor(p);
        if (corner.alpha() == 0)
            QVERIFY2(c.alpha() == 0, qPrintable(QStringLiteral("corner %1,%2").arg(p.x()).arg(p.y())));
        else
            QCOMPARE(c, corner);
    }

    QSet<QRgb> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            colours.insert(img.pixel(x, y));
    for (const QColor &c : rim)
        QVERIFY2(colours.contains(c.rgba()), qPrintable(c.name()));

    // A 2 x 2 highlight within the upper-left quarter.
    bool found = false;
    for (int y = 0; y < 7 && !found; ++y)
        for (int x = 0; x < 7 && !found; ++x)
            found = img.pixelColor(x, y) == highlight && img.pixelColor(x + 1, y) == highlight
                    && img.pixelColor(x, y + 1) == highlight && img.pixelColor(x + 1, y + 1) == highlight;
    QVERIFY(found);
}

void TestLayout::lampStack()
{
    auto *picture = control<QFrame>("Picture2");
    QVERIFY(picture);
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
    QStringList backToFront;
    for (const QObject *child : picture->children())
        if (child->isWidgetType())
            backToFront << child->objectName();
    QCOMPARE(backToFront, (QStringList{"imgConnected", "ImgYellow", "imgNotConnected"}));
    QCOMPARE(picture->childAt(31, 8), control<QLabel>("imgNotConnected"));
}

void TestLayout::lines_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QList<QPoint>>("on");
    QTest::addColumn<QList<QPoint>>("off");
    // The slash runs from 80,336 up from 72,352; the rule from 8,232 to 408,232.
    QTest::newRow("Line1_0") << int(LineShape::Rising) << QList<QPoint>{{0, 16}, {4, 8}, {8, 0}}
                             << QList<QPoint>{{0, 0}, {8, 16}};
    QTest::newRow("Line2") << int(LineShape::Horizontal) << QList<QPoint>{{0, 0}, {200, 0}, {400, 0}}
                           << QList<QPoint>{};
}

void TestLayout::lines()
{
    QFETCH(int, direction);
    QFETCH(QList<QPoint>, on);
    QFETCH(QList<QPoint>, off);

    auto *line = m_window.findChild<LineShape *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(line);
    QCOMPARE(int(line->direction()), direction);
    QCOMPARE(line->focusPolicy(), Qt::NoFocus);

    const QImage img = line->grab().toImage();
    const QColor ink = line->palette().color(QPalette::WindowText);
    for (const QPoint p : on)
        QVERIFY2(img.pixelColor(p) == ink, qPrintable(QStringLiteral("on %1,%2").arg(p.x()).arg(p.y())));
    for (const QPoint p : off)
        QVERIFY2(img.pixelColor(p) != ink, qPrintable(QStringLiteral("off %1,%2").arg(p.x()).arg(p.y())));

    // Clicks on the line land on what lies beneath it.
    const QPoint onLine = line->mapToParent(on.first());
    QVERIFY(line->parentWidget()->childAt(onLine) != line);
}

void TestLayout::icon()
{
    const QIcon icon = m_window.windowIcon();
    QVERIFY(!icon.isNull());
    const QImage img = icon.pixmap(32, 32).toImage();
    QCOMPARE(img.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    QVERIFY(colours.size() > 2);
    QVERIFY(colours.size() <= 256);
}

void TestLayout::checkText(const QString &shown, const QString &chinese) const
{
    if (!m_english || !hasHan(chinese)) {
        QCOMPARE(shown, chinese);
        return;
    }
    QVERIFY2(!shown.isEmpty() && !hasHan(shown), qPrintable(chinese + QStringLiteral(" shows as ") + shown));
}

// Empty when the form's face is installed. The slot itself must stop: a
// skip or failure inside a helper only leaves the helper.
QString TestLayout::formFontMissing() const
{
    const QFont font = m_window.font();
    if (QFontInfo(font).family() == font.family())
        return {};
    return font.family() + QStringLiteral(" is not installed (Debian package fonts-noto-cjk)");
}

void TestLayout::captionsFitWidth()
{
    if (const QString missing = formFontMissing(); !missing.isEmpty())
        HT_MISSING(qPrintable(missing));
    // Every caption that does not fit, each with its width and its room.
    QStringList cut;
    auto fits = [&cut](const QWidget *w, const QString &text, const QFontMetrics &fm, int room) {
        const int takes = fm.horizontalAdvance(text);
        if (takes > room)
            cut << QStringLiteral("%1: \"%2\" takes %3 px of %4 (%5)")
                       .arg(w->objectName(), text)
                       .arg(takes)
                       .arg(room)
                       .arg(QFontInfo(w->font()).family());
    };
    // What the window hides covers nothing.
    const QList<QWidget *> hidden = neverShown(m_window);
    for (const QLabel *l : m_window.findChildren<QLabel *>()) {
        if (l->text().isEmpty())
            continue;
        // A label's blank tail may lie under the field it names.
        const int covered = l->width() - uncoveredWidth(l, hidden);
        fits(l, l->text().trimmed(), l->fontMetrics(), l->contentsRect().width() - 2 * l->margin() - covered);
    }
    for (const QPushButton *b : m_window.findChildren<QPushButton *>()) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // The window makes every button take Return; such a button keeps a
        // rim for the default frame it shows while it has the focus.
        opt.features |= QStyleOptionButton::AutoDefaultButton;
        fits(b, b->text(), b->fontMetrics(),
             b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width());
    }
    for (const QComboBox *c : m_window.findChildren<QComboBox *>()) {
        const QLineEdit *e = c->lineEdit();
        QStringList texts{c->currentText()};
        for (int i = 0; i < c->count(); ++i)
            texts << c->itemText(i);
        for (const QString &t : texts)
            fits(c, t, e->fontMetrics(), e->width() - 2 * kLineEditMargin);
    }
    for (const QGroupBox *g : m_window.findChildren<QGroupBox *>()) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // The title starts inset from the left edge; keep the same inset on the right.
        fits(g, g->title(), g->fontMetrics(), g->width() - 2 * label.left());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestLayout::textsFitHeight()
{
    if (const QString missing = formFontMissing(); !missing.isEmpty())
        HT_MISSING(qPrintable(missing));
    // Labels centre one line in their box and clip at its edges.
    for (const QLabel *l : m_window.findChildren<QLabel *>()) {
        if (l->text().isEmpty())
            continue;
        const QFontMetrics fm = l->fontMetrics();
        const QRect box = l->contentsRect();
        const QRect ink = inkOfLine(fm, l->text(), box.top() + (box.height() - fm.height()) / 2);
        QVERIFY2(box.contains(QRect(box.left(), ink.top(), 1, ink.height())), qPrintable(l->objectName()));
    }
    // Line edits, the lists' ones too, centre the line within the frame and
    // clip there; the value fields hold digits and signs.
    for (const QLineEdit *e : m_window.findChildren<QLineEdit *>()) {
        const QRect box = insideOf(e);
        const QFontMetrics fm = e->fontMetrics();
        const QString sample = e->text() + QStringLiteral("-0123456789.");
        const QRect ink = inkOfLine(fm, sample, box.top() + (box.height() - fm.height() + 1) / 2);
        const QString name = e->objectName().isEmpty() ? e->parentWidget()->objectName() : e->objectName();
        QVERIFY2(box.contains(QRect(box.left(), ink.top(), 1, ink.height())), qPrintable(name));
    }
}

// The one-line fields as the window shows them, at the scale the test runs
// at: every pixel of a field's box is its own (they paint over nothing
// first), and the ink of digits sits in the middle of its inside, to one
// pixel of the form's (the field lays its line out in those) and one of the
// screen's (where a glyph's edge falls between rows).
void TestLayout::fieldTextsCentred()
{
    if (const QString missing = formFontMissing(); !missing.isEmpty())
        HT_MISSING(qPrintable(missing));
    QWidget window;
    frmMain::setUpBareForm(window);
    applyFormLook(window);
    const qreal dpr = window.devicePixelRatioF();
    const int slack = qCeil(dpr) + 1;
    auto shot = [dpr](QWidget *w) {
        QImage image((QSizeF(w->size()) * dpr).toSize(), QImage::Format_ARGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::magenta);
        w->render(&image, {}, {}, {});
        return image;
    };
    int measured = 0;
    for (QLineEdit *e : window.findChildren<QLineEdit *>()) {
        if (e->isHidden())
            continue;
        const QString name = e->objectName().isEmpty() ? e->parentWidget()->objectName() : e->objectName();
        // Digits are what the fields hold, but for the parity list's 无校验.
        const QString text = QStringLiteral("0123456789") + e->text();
        e->setText(QString());
        const QImage empty = shot(e);
        e->setText(text);
        const QImage filled = shot(e);
        int top = -1, bottom = -1;
        for (int y = 0; y < filled.height(); ++y) {
            for (int x = 0; x < filled.width(); ++x) {
                if (e->hasFrame())
                    QVERIFY2(filled.pixel(x, y) != QColor(Qt::magenta).rgb(),
                             qPrintable(QStringLiteral("%1: pixel %2,%3 left unpainted").arg(name).arg(x).arg(y)));
                if (empty.pixel(x, y) != filled.pixel(x, y)) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
            }
        }
        QVERIFY2(top >= 0, qPrintable(name + ": no ink"));
        const QRect inside = insideOf(e);
        const int above = top - qRound(inside.top() * dpr);
        const int below = qRound((inside.bottom() + 1) * dpr) - 1 - bottom;
        QVERIFY2(above >= 0 && below >= 0 && qAbs(above - below) <= slack,
                 qPrintable(QStringLiteral("%1 at %2: %3 px above the ink, %4 below").arg(name).arg(dpr).arg(above).arg(below)));
        ++measured;
    }
    QCOMPARE(measured, 16); // the request fields, the address, the values, the interval, the lists
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
