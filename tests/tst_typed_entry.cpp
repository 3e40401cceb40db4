#include <QComboBox>
#include <QMessageBox>

#include "hex_bytes.h"
#include "window_fixture.h"

// A technician types a value while polling runs: the replies that come in
// meanwhile must not undo it, and its 设置 must send what was typed. The
// readings, which no button sends, every reply rewrites.
// CRCs from pymodbus's computeCRC.
namespace {
// 25.34 ℃, 55.30 %Rh, offsets 1.50 and 0.00, 9600.
const char *const ReplyOffset150 = "01 03 0A 09 E6 15 9A 00 96 00 00 25 80 BE EA";
const char *const ReplyOffset250 = "01 03 0A 09 E6 15 9A 00 FA 00 00 25 80 2E E3";
const char *const Write250 = "FA 06 0A 00 00 FA 1F DA";
const char *const Echo250 = "01 06 0A 00 00 FA 0A 51"; // the sensor's own address in byte 0

struct ActiveWindow : WindowFixture {
    ActiveWindow()
    {
        if (!activate(w.get()))
            qFatal("the window did not become active");
    }
};
} // namespace

class TestTypedEntry : public QObject
{
    Q_OBJECT
private slots:
    // Where the focus goes after typing decides whether the next reply may
    // write the field.
    void replyAfterTyping_data()
    {
        QTest::addColumn<QString>("focusTo");
        QTest::addColumn<bool>("held");
        QTest::newRow("stays in the field") << "" << true;
        QTest::newRow("its own 设置, pressed") << "own button" << true;
        QTest::newRow("another window") << "window" << true;
        QTest::newRow("a message box of ours") << "message box" << true;
        QTest::newRow("another field") << "field" << false;
        QTest::newRow("another 设置, pressed") << "other button" << false;
    }
    void replyAfterTyping()
    {
        QFETCH(QString, focusTo);
        QFETCH(bool, held);
        ActiveWindow f;
        QLineEdit *field = f.ui().txtValue[2];
        f.w->Timer2_Timer(); // a polling read is on its way
        QVERIFY(typeInto(field, QStringLiteral("2.5")));
        QWidget other;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("出错提示"), QStringLiteral("?"), QMessageBox::Ok);
        if (focusTo == QLatin1String("own button")) {
            QTest::mousePress(f.ui().cmdSet[0], Qt::LeftButton);
        } else if (focusTo == QLatin1String("other button")) {
            QTest::mousePress(f.ui().cmdSet[1], Qt::LeftButton);
        } else if (focusTo == QLatin1String("field")) {
            QTest::mouseClick(f.ui().txtTimerSet, Qt::LeftButton);
        } else if (focusTo == QLatin1String("window")) {
            other.show();
            QVERIFY(activate(&other));
        } else if (focusTo == QLatin1String("message box")) {
            box.show();
            QVERIFY(activate(&box));
            QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &box);
        }
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), held ? QStringLiteral("2.5") : QStringLiteral("1.50"));
        // The rest of the reply is shown as ever.
        QCOMPARE(f.ui().txtValue[0]->text(), QStringLiteral("25.34"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
    }

    // The readings have no 设置 to take an entry: the next reply rewrites
    // what was typed into them, wherever the focus is.
    void readingsAreNotHeld_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("focusTo");
        QTest::addColumn<QString>("reading");
        for (const auto &[row, reading] : {std::pair{0, "25.34"}, std::pair{1, "55.30"}}) {
            QTest::addRow("row %d, focus stays", row) << row << "" << reading;
            QTest::addRow("row %d, another window", row) << row << "window" << reading;
        }
    }
    void readingsAreNotHeld()
    {
        QFETCH(int, row);
        QFETCH(QString, focusTo);
        QFETCH(QString, reading);
        ActiveWindow f;
        QLineEdit *field = f.ui().txtValue[std::size_t(row)];
        f.w->Timer2_Timer();
        QVERIFY(typeInto(field, QStringLiteral("99.99")));
        QWidget other;
        if (!focusTo.isEmpty()) {
            other.show();
            QVERIFY(activate(&other));
        }
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), reading);
    }

    // The reply comes between the press and the release of 设置: the typed
    // value goes out, and from then on the replies write the field again.
    void setSendsWhatWasTyped()
    {
        ActiveWindow f;
        QLineEdit *field = f.ui().txtValue[2];
        f.w->Timer2_Timer();
        QVERIFY(typeInto(field, QStringLiteral("2.5")));
        QTest::mousePress(f.ui().cmdSet[0], Qt::LeftButton);
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), QStringLiteral("2.5"));
        f.comm->clearRecord();
        QTest::mouseRelease(f.ui().cmdSet[0], Qt::LeftButton);
        QCOMPARE(f.sent(), QStringList{Write250});
        f.comm->deliver(hexBytes(Echo250));
        f.w->Timer2_Timer();
        f.comm->deliver(hexBytes(ReplyOffset250));
        QCOMPARE(field->text(), QStringLiteral("2.50"));
    }

    // A refused entry stays for the user to put right, through the message
    // and the replies that follow, until the focus moves on.
    void refusedEntryStays()
    {
        ActiveWindow f;
        QLineEdit *field = f.ui().txtValue[2];
        f.w->Timer2_Timer();
        QVERIFY(typeInto(field, QStringLiteral("20")));
        f.comm->clearRecord();
        QTest::mouseClick(f.ui().cmdSet[0], Qt::LeftButton);
        QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("你输入的值有误，正确的值范围为-10到10!")});
        QVERIFY(f.sent().isEmpty());
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), QStringLiteral("20"));
        f.ui().txtTimerSet->setFocus();
        f.w->Timer2_Timer();
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), QStringLiteral("1.50"));
    }

    // Text set by the program, not typed, holds nothing.
    void onlyTypingHolds()
    {
        ActiveWindow f;
        QLineEdit *field = f.ui().txtValue[2];
        QTest::mouseClick(field, Qt::LeftButton);
        field->setText(QStringLiteral("2.5"));
        f.w->Timer2_Timer();
        f.comm->deliver(hexBytes(ReplyOffset150));
        QCOMPARE(field->text(), QStringLiteral("1.50"));
    }

    // An address reply leaves a station the user is typing alone, and still
    // fills the address field.
    void stationTypedDuringAddressRead()
    {
        ActiveWindow f;
        f.w->cmdReadAdd_Click();
        QVERIFY(typeInto(f.ui().txtStationID, QStringLiteral("7")));
        f.comm->deliver(hexBytes("2A 03 02 00 2A 1D 9D"));
        QCOMPARE(f.ui().txtStationID->text(), QStringLiteral("7"));
        QCOMPARE(f.ui().txtSetID[0]->text(), QStringLiteral("42"));
        QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
    }
};

QTEST_MAIN(TestTypedEntry)
#include "tst_typed_entry.moc"
