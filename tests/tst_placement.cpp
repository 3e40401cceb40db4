// Where the window opens: centred on the screen's available area, its
// top-left never off it, so the title bar stays within reach.
#include <QScreen>

#include "tool_style.h"
#include "window_fixture.h"

class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void centredPlacement_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("fits: centred") << QRect(0, 0, 1280, 800) << QSize(607, 454) << QPoint(336, 173);
        QTest::newRow("150 %: centred") << QRect(0, 0, 853, 533) << QSize(607, 454) << QPoint(123, 40);
        QTest::newRow("200 %: too tall, top at the top")
            << QRect(0, 0, 640, 400) << QSize(607, 454) << QPoint(16, 0);
        QTest::newRow("too wide and tall, a panel above")
            << QRect(0, 27, 500, 373) << QSize(607, 454) << QPoint(0, 27);
        QTest::newRow("second screen, too tall")
            << QRect(1280, 0, 640, 400) << QSize(607, 454) << QPoint(1296, 0);
    }
    void centredPlacement()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QPoint, topLeft);
        QCOMPARE(::centredPlacement(available, size), topLeft);
    }

    // The window as the tool shows it, on the screen the run was given
    // (1280 x 800 at 100, 150 and 200 %): its frame's top-left on the
    // available area, and centred where it fits.
    void toolWindowOnTheScreen()
    {
        RecordingBoxes boxes;
        frmMain w(std::make_unique<FakeSerialControl>(), boxes);
        showToolWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        const QRect frame = w.frameGeometry();
        QVERIFY2(available.contains(frame.topLeft()),
                 qPrintable(QStringLiteral("frame at %1,%2 on %3x%4").arg(frame.x()).arg(frame.y())
                                .arg(available.width()).arg(available.height())));
        const QPoint centred = available.center() - QRect(QPoint(), w.size()).center();
        if (w.width() <= available.width())
            QCOMPARE(w.x(), centred.x());
        if (w.height() <= available.height())
            QCOMPARE(w.y(), centred.y());
        else
            QCOMPARE(frame.top(), available.top());
    }
};

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
