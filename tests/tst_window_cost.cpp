// What the window spends: an exchange repaints only what it changed, and
// leaves on screen what a full repaint draws; the port list scans the
// system's ports when it opens, not at start-up.
#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include "crc16.h"
#include "tool_style.h"
#include "window_fixture.h"

namespace {

QByteArray dataReply(const QList<int> &words)
{
    QByteArray b;
    b.append(char(1)).append(char(3)).append(char(2 * words.size()));
    for (int w : words)
        b.append(char(w >> 8)).append(char(w & 0xFF));
    const std::uint16_t crc =
        modbus::crc16(reinterpret_cast<const std::uint8_t *>(b.constData()), std::size_t(b.size()));
    return b.append(char(crc & 0xFF)).append(char(crc >> 8));
}

// Counts the paint events of the widgets it watches, by object name.
class PaintCounter : public QObject
{
public:
    QMap<QString, int> counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++counts[watched->objectName()];
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestWindowCost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useToolStyle(); }
    void exchangeRepaintsWhatChanged_data();
    void exchangeRepaintsWhatChanged();
    void portTipsFollowTheListOpening();
};

void TestWindowCost::exchangeRepaintsWhatChanged_data()
{
    QTest::addColumn<int>("eventsBefore");
    QTest::addColumn<QList<int>>("words");
    QTest::addColumn<QStringList>("painted");

    QTest::newRow("values unchanged") << 0 << QList<int>{0, 0, 0, 0, 0}
                                      << QStringList{"lblErrCounter"};
    QTest::newRow("temperature changes") << 0 << QList<int>{2534, 0, 0, 0, 0}
                                         << QStringList{"lblErrCounter", "txtValue_0"};
    // The widest count the event counter can show.
    QTest::newRow("counter at its limit") << 2147483646 << QList<int>{0, 0, 0, 0, 0}
                                          << QStringList{"lblErrCounter"};
}

void TestWindowCost::exchangeRepaintsWhatChanged()
{
    QFETCH(int, eventsBefore);
    QFETCH(QList<int>, words);
    QFETCH(QStringList, painted);

    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    // A first reply turns the fields' "0" into "0.00" and their text black.
    f.click(f.ui().comDoOnce);
    f.comm->deliver(dataReply({0, 0, 0, 0, 0}));
    f.w->CommEventCount = eventsBefore;
    f.ui().lblErrCounter->setText(QString::number(eventsBefore));
    f.ui().lblCounter->setText(QString::number(eventsBefore));
    f.click(f.ui().comDoOnce);
    QCoreApplication::processEvents(); // the request's frame

    PaintCounter counter;
    const QStringList watched{"frmMain", "Frame5", "Frame3", "Line1_0", "lblErrCounter",
                              "txtValue_0", "txtValue_1", "txtState"};
    for (const QString &name : watched) {
        QWidget *w = name == "frmMain" ? f.w.get() : f.w->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        w->installEventFilter(&counter);
    }
    f.comm->deliver(dataReply(words));
    QTRY_VERIFY(counter.counts.value("lblErrCounter") > 0);
    QCoreApplication::processEvents();

    // The reply box paints through its viewport, which is not watched.
    for (const QString &name : watched)
        QVERIFY2((counter.counts.value(name) > 0) == painted.contains(name), qPrintable(name));

    const QImage onScreen = f.w->screen()->grabWindow(f.w->winId()).toImage();
    const QImage fresh = f.w->grab().toImage();
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32), fresh.convertToFormat(QImage::Format_RGB32));
}

// The tips name the device behind each number as it is when the list opens,
// also one that appeared after start-up.
void TestWindowCost::portTipsFollowTheListOpening()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first"), second = dir.filePath("second");
    qputenv("HT7250_COM3", first.toLocal8Bit());
    WindowFixture f;
    QComboBox *list = f.ui().Combo1;
    auto tip = [list](int i) { return list->itemData(i, Qt::ToolTipRole).toString(); };

    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    QCOMPARE(tip(2), first);
    list->hidePopup();

    qputenv("HT7250_COM3", second.toLocal8Bit());
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());
    QCOMPARE(tip(2), second);
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!tip(i).isEmpty(), qPrintable(list->itemText(i)));
    list->hidePopup();
    qunsetenv("HT7250_COM3");
}

QTEST_MAIN(TestWindowCost)
#include "tst_window_cost.moc"
