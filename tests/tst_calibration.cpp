// What calibrate decides from the readings: when the sensor has settled,
// the offset it writes, and whether the readings after it confirm.
#include "calibration.h"

#include <QTest>

using namespace calibration;

namespace {

// Readings as "seconds:temperature:humidity", hundredths, blank-separated;
// "/t:h" after one gives its offsets (else 0:0), and "x" is a failed read.
struct Step {
    // When this is set the sample keeps its defaults and is not a reading; settle looks at the
    // flag before it touches the sample.
    bool failed = false;
    Sample sample;
};

// "2:2433:5330/3:0" becomes second 2, 24.33 ℃, 53.30 %Rh, offsets 0.03 and 0. Apart from "x", each
// item needs its three fields, as they are indexed without a check.
QList<Step> readings(const QString &text)
{
    QList<Step> steps;
    // Empty parts are skipped, so a doubled or trailing blank between joined pieces does not yield
    // an item without fields.
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts)) {
        Step step;
        if (item == "x") {
            step.failed = true;
        } else {
            const QStringList parts = item.split('/');
            const QStringList v = parts[0].split(':');
            step.sample.seconds = v[0].toDouble();
            step.sample.value = {v[1].toLong(), v[2].toLong()};
            if (parts.size() > 1) {
                const QStringList o = parts[1].split(':');
                step.sample.offset = {o[0].toLong(), o[1].toLong()};
            }
        }
        steps.append(step);
    }
    return steps;
}

// `count` readings a second apart at one value, from second `from`.
QString steady(int from, int count, long t, long h)
{
    // steady(3, 5, 2430, 5330) gives "3:2430:5330" to "7:2430:5330", in the form that readings()
    // parses.
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString("%1:%2:%3").arg(from + i).arg(t).arg(h);
    return items.join(' ');
}

} // namespace

// Each test has a table in the function of the same name ending in _data, and Qt calls it once for
// each row. The three follow a calibration in its order: wait until the readings settle, work out
// the offset, then check the readings taken with it.
class TstCalibration : public QObject
{
    Q_OBJECT

private slots:
    void settle_data();
    void settle();
    void newOffset_data();
    void newOffset();
    void confirms_data();
    void confirms();
};

void TstCalibration::settle_data()
{
    QTest::addColumn<double>("window");
    QTest::addColumn<QString>("readings");
    QTest::addColumn<bool>("calibrateHumidity");
    QTest::addColumn<int>("settledAt"); // index of the first settled reading, -1 never
    // The means are in hundredths and are read only where settledAt is not -1, so the rows that do
    // not settle fill in 0.0.
    QTest::addColumn<double>("tempMean");
    QTest::addColumn<double>("humMean");

    // Readings at 0, 1, 2 and 3 s span the 3 s, so the fourth, index 3, is the first to settle;
    // three equal readings are not enough.
    QTest::newRow("steady: settled once the readings span the window")
        << 3.0 << steady(0, 6, 2430, 5330) << true << 3 << 2430.0 << 5330.0;
    // At 5 s the window still reaches back to the 20.00 of 2 s. At 6 s it holds 3 to 6 s alone,
    // which is index 6.
    QTest::newRow("a step, then a hold: only readings after it count")
        << 3.0 << "0:2000:5000 1:2000:5000 2:2000:5000 " + steady(3, 5, 2430, 5330) << true << 6
        << 2430.0 << 5330.0;
    // The spreads are 5 and 20 hundredths, exactly the default bounds of 0.05 and 0.2, so the
    // bound itself is allowed. The means are 7295 / 3 and 16010 / 3.
    QTest::newRow("spread at the bound settles, and the mean is of the window")
        << 2.0 << "0:2430:5330 1:2435:5350 2:2430:5330" << true << 2 << 2431.666666666667 << 5336.666666666667;
    QTest::newRow("temperature spread over its bound never settles")
        << 2.0 << "0:2430:5330 1:2436:5330 2:2430:5330 3:2436:5330 4:2430:5330" << true << -1 << 0.0 << 0.0;
    QTest::newRow("humidity spread over its bound never settles")
        << 2.0 << "0:2430:5330 1:2430:5351 2:2430:5330 3:2430:5351" << true << -1 << 0.0 << 0.0;
    // Humidity ranges over 10.00 %Rh without holding anything up, and its mean is still worked
    // out: 16330 / 3.
    QTest::newRow("humidity not calibrated: its spread does not matter")
        << 2.0 << "0:2430:5330 1:2430:6000 2:2430:5000" << false << 2 << 2430.0 << 5443.333333333333;
    // At 3 s the window runs from 24.20 to 24.32, too wide. At 4 s it holds 2430, 2432 and 2433, a
    // spread of 3 and a mean of 7295 / 3.
    QTest::newRow("a moving start leaves the window as the window moves on")
        << 2.0 << "0:2400:5330 1:2420:5330 2:2430:5330 3:2432:5330 4:2433:5330" << true << 4 << 2431.666666666667
        << 5330.0;
    // At 2.99 s the span is just short. At 4 s the reading of 0 s must still be in the window, for
    // those from 1.01 s on span only 2.99 s.
    QTest::newRow("a read a little early does not complete the window")
        << 3.0 << "0:2430:5330 1.01:2430:5330 2.02:2430:5330 2.99:2430:5330 4:2430:5330" << true << 4
        << 2430.0 << 5330.0;
    // Index 2 is the failed read. Counting goes on from 3 s, so 5 s, index 5, completes the
    // window; without the fresh start 1 to 3 s would have done so at index 3.
    QTest::newRow("a failed read starts the window afresh")
        << 2.0 << "0:2430:5330 1:2430:5330 x 3:2430:5330 4:2430:5330 5:2430:5330" << true << 5 << 2430.0
        << 5330.0;
    // Someone wrote 0.03 meanwhile: readings with and without it do not
    // average, though they stay within the bound.
    QTest::newRow("an offset change starts the window afresh")
        << 2.0 << "0:2430:5330 1:2430:5330 2:2433:5330/3:0 3:2433:5330/3:0 4:2433:5330/3:0" << true << 4
        << 2433.0 << 5330.0;
    // The span is reached at 0.5 s, with 2430, 2430 and 2431 in the window: 7291 / 3.
    QTest::newRow("a fractional window")
        << 0.5 << "0:2430:5330 0.25:2430:5330 0.5:2431:5330 0.75:2431:5330" << true << 2 << 2430.333333333333
        << 5330.0;
}

void TstCalibration::settle()
{
    QFETCH(double, window);
    QFETCH(QString, readings);
    QFETCH(bool, calibrateHumidity);
    QFETCH(int, settledAt);
    QFETCH(double, tempMean);
    QFETCH(double, humMean);

    Targets targets;
    targets[Temperature] = {25.0, DefaultTempSpread};
    // An empty reference means that humidity is not calibrated; its bound is given all the same.
    targets[Humidity] = {calibrateHumidity ? std::optional<double>(55.3) : std::nullopt, DefaultHumSpread};
    Window w(window);
    int first = -1;
    // The fetched text hides the function of the same name, hence the leading "::".
    const QList<Step> steps = ::readings(readings);
    // The loop ends at the first settled reading, so the window still holds just the readings
    // whose means are compared below.
    for (int i = 0; i < steps.size() && first < 0; ++i) {
        if (steps[i].failed) {
            // A failed read empties the window but keeps its index, so settledAt counts the "x"
            // items too.
            w.clear();
            continue;
        }
        w.add(steps[i].sample);
        if (settled(w, targets))
            first = i;
    }
    QCOMPARE(first, settledAt);
    if (first >= 0) {
        QCOMPARE(w.mean(Temperature), tempMean);
        QCOMPARE(w.mean(Humidity), humMean);
    }
}

void TstCalibration::newOffset_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("current");  // hundredths, in the readings
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("mean");  // hundredths
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<int>("hundredths");
    // The offset as an unsigned 16-bit word: a negative one is 65536 less its size, so -30 is
    // 65506 and -1000 is 64536.
    QTest::addColumn<int>("word");

    QTest::newRow("0.70 ℃ low") << int(Temperature) << 0 << 25.0 << 2430.0 << true << 70 << 70;
    QTest::newRow("2.00 %Rh low") << int(Humidity) << 0 << 55.3 << 5330.0 << true << 200 << 200;
    // The readings hold the old offset: 24.30 measured reads 24.80 with 0.50 in it.
    QTest::newRow("an offset already in the readings") << int(Temperature) << 50 << 25.0 << 2480.0 << true << 70 << 70;
    // The sensor without its offset reads 5630 - 300 = 5330, and 5530 - 5330 = 200 is the new
    // offset, in place of the old and not on top of it.
    QTest::newRow("an offset that was too large") << int(Humidity) << 300 << 55.3 << 5630.0 << true << 200 << 200;
    QTest::newRow("reading high: negative, two's complement") << int(Temperature) << 0 << 24.0 << 2430.0 << true << -30
                                                              << 65506;
    // 2500 - 2430.33 is 69.67, which rounds to 70.
    QTest::newRow("a mean between hundredths rounds to the nearest") << int(Temperature) << 0 << 25.0
                                                                     << 2430.333333333333 << true << 70 << 70;
    QTest::newRow("half a hundredth goes to the even: 33.5 -> 34") << int(Temperature) << 0 << 25.0 << 2466.5 << true
                                                                   << 34 << 34;
    QTest::newRow("half a hundredth goes to the even: 32.5 -> 32") << int(Temperature) << 0 << 25.0 << 2467.5 << true
                                                                   << 32 << 32;
    // The entry is the offset's shortest text, in exponent form here (7.000000000062755e-05).
    QTest::newRow("a tiny offset is 0") << int(Temperature) << 0 << 25.0 << 2499.993 << true << 0 << 0;
    QTest::newRow("a tiny negative offset is 0") << int(Temperature) << 0 << 25.0 << 2500.007 << true << 0 << 0;
    QTest::newRow("10 is allowed") << int(Temperature) << 0 << 25.0 << 1500.0 << true << 1000 << 1000;
    QTest::newRow("-10 is allowed") << int(Humidity) << 0 << 45.0 << 5500.0 << true << -1000 << 64536;
    // 2501 - 1500 = 1001, one hundredth past the limit that the row of 1000 just meets.
    QTest::newRow("10.01 is refused") << int(Temperature) << 0 << 25.01 << 1500.0 << false << 0 << 0;
    QTest::newRow("-10.01 is refused") << int(Humidity) << 0 << 44.99 << 5500.0 << false << 0 << 0;
    // 2 ℃ more on an offset of 9: the sum, not the difference, is what is refused.
    QTest::newRow("beyond 10 with the old offset") << int(Temperature) << 900 << 25.0 << 2300.0 << false << 0 << 0;
}

void TstCalibration::newOffset()
{
    QFETCH(int, quantity);
    QFETCH(int, current);
    QFETCH(double, reference);
    QFETCH(double, mean);
    QFETCH(bool, inRange);
    QFETCH(int, hundredths);
    QFETCH(int, word);

    // Qualified, because inside this member function the plain name would find the test itself and
    // not the function under test.
    const NewOffset n = calibration::newOffset(Quantity(quantity), current, reference, mean);
    QCOMPARE(n.inRange, inRange);
    // A refused offset has no figures to compare; the zeros in those rows are fillers.
    if (inRange) {
        QCOMPARE(int(n.hundredths), hundredths);
        QCOMPARE(int(n.word), word);
    }
}

// The mean may lie at most half the bound from the reference, on either side; the mean is in
// hundredths, the other two in whole units.
void TstCalibration::confirms_data()
{
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("bound");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("on the reference") << 2500.0 << 25.0 << DefaultTempSpread << true;
    QTest::newRow("0.02 ℃ above, half of 0.05 is 0.025") << 2502.0 << 25.0 << DefaultTempSpread << true;
    QTest::newRow("0.03 ℃ below") << 2497.0 << 25.0 << DefaultTempSpread << false;
    // 2.5 hundredths off with 2.5 allowed: the limit itself confirms.
    QTest::newRow("exactly half the bound") << 2502.5 << 25.0 << DefaultTempSpread << true;
    QTest::newRow("0.10 %Rh off, half of 0.2") << 5540.0 << 55.3 << DefaultHumSpread << true;
    QTest::newRow("0.11 %Rh off") << 5519.0 << 55.3 << DefaultHumSpread << false;
    // 0.50 ℃ off with half of 1.0 allowed, so the bound passed in decides and not the default.
    QTest::newRow("a wider bound") << 2550.0 << 25.0 << 1.0 << true;
}

void TstCalibration::confirms()
{
    QFETCH(double, mean);
    QFETCH(double, reference);
    QFETCH(double, bound);
    QFETCH(bool, confirmed);
    QCOMPARE(calibration::confirms(mean, reference, bound), confirmed);
}

QTEST_GUILESS_MAIN(TstCalibration)
#include "tst_calibration.moc"
