// The window's own colours on a dark desktop: whatever palette the desktop
// hands the application, the window stays grey with black texts.
#include <QComboBox>
#include <QGroupBox>
#include <QMap>

#include "tool_style.h"
#include "window_fixture.h"

namespace {

// A dark theme as desktops hand it to Qt: light texts on dark grounds.
QPalette darkDesktop()
{
    QPalette p(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    return p;
}

// The commonest colour in the control's picture (its ground) and the one
// farthest from it (its ink).
struct Look {
    QColor ground, ink;
};

Look lookOf(QWidget *w)
{
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QMap<QRgb, int> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++seen[img.pixel(x, y)];
    QRgb ground = seen.firstKey();
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > seen[ground])
            ground = it.key();
    auto distance = [ground](QRgb c) {
        return qAbs(qRed(c) - qRed(ground)) + qAbs(qGreen(c) - qGreen(ground)) + qAbs(qBlue(c) - qBlue(ground));
    };
    QRgb ink = ground;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (distance(it.key()) > distance(ink))
            ink = it.key();
    return {QColor(ground), QColor(ink)};
}

const QColor grey(0xE0, 0xE0, 0xE0);

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        useToolStyle(); // as main() does
        QApplication::setPalette(darkDesktop());
    }
    void keepsItsColours_data();
    void keepsItsColours();
};

void TestTheme::keepsItsColours_data()
{
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QColor>("ink");
    QTest::newRow("Label3") << grey << QColor(Qt::black);                       // 串口号
    QTest::newRow("Label1_2") << grey << QColor(Qt::red);                       // red caption
    QTest::newRow("lblDanWei_2") << grey << QColor(Qt::black);                  // row caption
    QTest::newRow("lblErrCounter") << grey << QColor(Qt::black);
    QTest::newRow("cmdCom") << grey << QColor(Qt::black);
    QTest::newRow("comDoOnce") << grey << QColor(Qt::black);
    QTest::newRow("txtStationID") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("txtValue_0") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("Combo1") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("Frame5") << grey << QColor(Qt::black);                       // group box and its title
    QTest::newRow("Picture2") << grey << QColor(Qt::black);                     // the lamp's outline
}

void TestTheme::keepsItsColours()
{
    QFETCH(QColor, ground);
    QFETCH(QColor, ink);
    WindowFixture f;
    auto *w = f.w->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get())); // and its pending polish done
    const Look look = lookOf(w);
    QCOMPARE(look.ground, ground);
    QCOMPARE(look.ink, ink);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
