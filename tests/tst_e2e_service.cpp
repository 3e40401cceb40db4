#include "real_window.h"

namespace {

const QStringList Defaults{"25.34", "55.30", "0.00", "0.00", "9600"};

} // namespace

// The requests to station 250 (parameter write, address read) through the
// real window and serial layer against ht7250-sim, which answers them with
// its own address.
class TestE2eService : public QObject
{
    Q_OBJECT
private slots:
    void writeChangesTheSensor_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("request"); // CRCs from pymodbus's computeCRC
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reading"); // the value the offset moves, as then read

        QTest::newRow("temperature offset 1.5") << 0 << "1.5" << "FA 06 0A 00 00 96 1F F7" << 2 << "1.50" << "26.84";
        QTest::newRow("temperature offset -2.25") << 0 << "-2.25" << "FA 06 0A 00 FF 1F 9F A1" << 2 << "-2.25" << "23.09";
        QTest::newRow("humidity offset 1.5") << 1 << "1.5" << "FA 06 0A 02 00 96 BE 37" << 3 << "1.50" << "56.80";
        QTest::newRow("humidity offset -2.25") << 1 << "-2.25" << "FA 06 0A 02 FF 1F 3E 61" << 3 << "-2.25" << "53.05";
        QTest::newRow("baud rate 19200") << 2 << "19200" << "FA 06 0A 04 4B 00 E8 A8" << 4 << "19200" << "";
    }

    void writeChangesTheSensor()
    {
        QFETCH(int, button);
        QFETCH(QString, entry);
        QFETCH(QString, request);
        QFETCH(int, field);
        QFETCH(QString, shown);
        QFETCH(QString, reading);

        SimProcess sim;
        QVERIFY2(sim.start({"--address", "7", "--log"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.ui().txtValue[std::size_t(field)]->setText(entry);
        rw.click(rw.ui().cmdSet[std::size_t(button)]);

        // The echo carries the sensor's own address in byte 0.
        QTRY_COMPARE(rw.ui().txtStationID->text(), QStringLiteral("7"));
        QCOMPARE(rw.ui().txtSetID[0]->text(), QStringLiteral("7"));
        QTRY_VERIFY(sim.standardError().contains("rx " + request));
        QVERIFY2(rw.ui().txtState->toPlainText().startsWith(" 07" + request.mid(2, 15)),
                 qPrintable(rw.ui().txtState->toPlainText()));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);

        // The next read goes to station 7 and shows the new register; after a
        // baud rate write only at the new rate, which the technician chooses.
        if (button == 2)
            rw.w->chooseItem(rw.ui().Combo2, rw.ui().Combo2->findText(entry));
        for (QLineEdit *e : rw.ui().txtValue)
            e->clear();
        rw.click(rw.ui().comDoOnce);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("07 03 00 00 00 05 85 AF "));
        QStringList expected = Defaults;
        expected[field] = shown;
        if (!reading.isEmpty())
            expected[field - 2] = reading;
        QTRY_COMPARE(rw.values().mid(0, 5), expected);
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);
        QVERIFY(rw.boxes.shown.isEmpty());
    }

    void addressReadFillsTheAddressFields()
    {
        SimProcess sim;
        QVERIFY2(sim.start({"--address", "42"}), qPrintable(sim.errorString()));
        RealWindow rw(sim.linkPath());
        rw.click(rw.ui().cmdReadAdd);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("FA 03 00 00 00 01 91 81 "));
        QTRY_COMPARE(rw.ui().txtSetID[0]->text(), QStringLiteral("42"));
        QCOMPARE(rw.ui().txtStationID->text(), QStringLiteral("42"));
        QVERIFY2(rw.ui().txtState->toPlainText().startsWith(" 2A 03 02 09 E6"),
                 qPrintable(rw.ui().txtState->toPlainText()));
        QCOMPARE(rw.w->lamp(), frmMain::Lamp::Green);

        rw.click(rw.ui().comDoOnce);
        QCOMPARE(rw.ui().txtCommand->toPlainText(), QStringLiteral("2A 03 00 00 00 05 83 D2 "));
        QTRY_COMPARE(rw.values().mid(0, 5), Defaults);
    }
};

QTEST_MAIN(TestE2eService)
#include "tst_e2e_service.moc"
