// What the window spends: an exchange repaints only what it changed, and
// leaves on screen what a full repaint draws; the reply box, which is no
// longer laid out again when its hidden bar's range changes, still scrolls
// and copies; the port list scans the system's ports when it opens, not at
// start-up.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QWheelEvent>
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

// Counts the events of one type (paint events unless told) that the
// objects it watches receive, by object name.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QEvent::Type type = QEvent::Paint) : type_(type) {}
    QMap<QString, int> counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == type_)
            ++counts[watched->objectName()];
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
};

} // namespace

class TestWindowCost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { useToolStyle(); }
    void exchangeRepaintsWhatChanged_data();
    void exchangeRepaintsWhatChanged();
    void replyBoxScrollsAndCopies_data();
    void replyBoxScrollsAndCopies();
    void hexBoxesAreNotLaidOutForTheirBars_data();
    void hexBoxesAreNotLaidOutForTheirBars();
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

void TestWindowCost::replyBoxScrollsAndCopies_data()
{
    QTest::addColumn<int>("registers");
    QTest::addColumn<int>("lines");
    QTest::newRow("one register, one line") << 1 << 1;
    QTest::newRow("five registers, two lines") << 5 << 2;
    QTest::newRow("eight registers, three lines in a box of two") << 8 << 3;
}

// Whatever a reply's length, its box keeps its place with no bar, the end of
// the text scrolls into view, and the whole text is selected and copied.
void TestWindowCost::replyBoxScrollsAndCopies()
{
    QFETCH(int, registers);
    QFETCH(int, lines);

    WindowFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QPlainTextEdit *box = f.ui().txtState;
    const QRect viewport = box->viewport()->geometry();
    // A short reply, then a long one and a short one again: the range of the
    // vertical bar changes at each.
    for (int n : {1, registers, 1, registers}) {
        f.ui().txtDataLength->setText(QString::number(n));
        f.click(f.ui().comDoOnce);
        f.comm->deliver(dataReply(QList<int>(n, 0x1234)));
        QCoreApplication::processEvents();
        QCOMPARE(box->toPlainText().count(QLatin1Char(' ')), 2 * n + 5); // taken and shown
    }
    QCOMPARE(box->document()->firstBlock().layout()->lineCount(), lines);
    QCOMPARE(box->viewport()->geometry(), viewport);
    QVERIFY(!box->verticalScrollBar()->isVisible());
    QVERIFY(!box->horizontalScrollBar()->isVisible());

    box->setFocus();
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
    QCOMPARE(box->verticalScrollBar()->value() > 0, lines > 2);

    // A line the box hides comes into view by the wheel and by the keys.
    QScrollBar *bar = box->verticalScrollBar();
    auto wheel = [&](int notches) {
        const QPointF at = box->viewport()->rect().center();
        QWheelEvent e(at, box->viewport()->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box->viewport(), &e);
    };
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    if (lines > 2) {
        wheel(-1);
        QVERIFY(bar->value() > 0);
        wheel(1);
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        QVERIFY(bar->value() > 0);
        QTest::keyClick(box, Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);
    }

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), box->toPlainText());
    QCOMPARE(box->toPlainText().count(QLatin1Char(' ')), 2 * registers + 5);
}

void TestWindowCost::hexBoxesAreNotLaidOutForTheirBars_data()
{
    QTest::addColumn<QString>("box"); // none: a plain box, without the form's look
    QTest::addColumn<bool>("laidOut");
    QTest::newRow("a plain box, both bars off") << QString() << true;
    QTest::newRow("reply box") << "txtState" << false;
    QTest::newRow("request box") << "txtCommand" << false;
}

// Qt lays a scroll area out again after each change of its bars' range,
// through a queued call to the area; the form's look cuts that for the hex
// boxes (form_look.cpp). The plain box fails once Qt no longer queues it, so
// the cut can go; the hex boxes fail when the cut no longer finds it, after a
// change in Qt, and each exchange pays for the layout again.
void TestWindowCost::hexBoxesAreNotLaidOutForTheirBars()
{
    QFETCH(QString, box);
    QFETCH(bool, laidOut);

    WindowFixture f;
    QPlainTextEdit plain;
    plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPlainTextEdit *edit = box.isEmpty() ? &plain : f.w->findChild<QPlainTextEdit *>(box);
    QVERIFY(edit);
    QCoreApplication::processEvents();

    PaintCounter calls(QEvent::MetaCall);
    edit->installEventFilter(&calls);
    for (QScrollBar *bar : {edit->verticalScrollBar(), edit->horizontalScrollBar()})
        bar->setRange(0, bar->maximum() + 3);
    QCoreApplication::processEvents();
    QCOMPARE(calls.counts.value(edit->objectName()) > 0, laidOut);
}

// The tips name the device behind each number as it is when the list opens,
// also one that appeared after start-up, and say when a named one is missing.
void TestWindowCost::portTipsFollowTheListOpening()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("first"), second = dir.filePath("second");
    QFile there(first);
    QVERIFY(there.open(QIODevice::WriteOnly));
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
    QCOMPARE(tip(2), second + QStringLiteral("（设备不存在）"));
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!tip(i).isEmpty(), qPrintable(list->itemText(i)));
    list->hidePopup();
    qunsetenv("HT7250_COM3");
}

QTEST_MAIN(TestWindowCost)
#include "tst_window_cost.moc"
