#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "input_number.h"
#include "needs.h"

class TestNumber : public QObject
{
    Q_OBJECT
private slots:
    void numericTest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        const std::pair<const char *, bool> rows[] = {
            {"0", true}, {"12", true}, {" 12 ", true}, {"\t7\t", true}, {"+5", true}, {"-0", true},
            {"2.9", true}, {".5", true}, {"5.", true}, {"1.5E2", true}, {"1e2", true},
            {"1E+2", true}, {"1e-2", true}, {"-1e400", true}, {"1E400", true},
            {"", false}, {"   ", false}, {".", false}, {"-", false}, {"+", false}, {"abc", false},
            {"12a", false}, {"12abc", false}, {"1e", false}, {"1e+", false}, {"e5", false},
            {"nan", false}, {"NaN", false}, {"inf", false}, {"-inf", false}, {"infinity", false},
            {"0x10", false}, {"&H10", false}, {"1,5", false}, {"1,000", false}, {"$5", false},
            {"1 2", false}, {"--1", false}, {"+-1", false}, {"1..2", false}, {"1.2.3", false},
            {"１２", false},
        };
        for (const auto &[t, ok] : rows)
            QTest::newRow(*t ? t : "(empty)") << QString::fromUtf8(t) << ok;
    }
    void numericTest()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(input::isNumeric(text.toStdString()), numeric);
        QCOMPARE(input::parseNumber(text.toStdString()).has_value(), numeric);
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("blanks") << " 12 " << 12.0;
        QTest::newRow("fraction") << "2.9" << 2.9;
        QTest::newRow("exponent") << "1.5E2" << 150.0;
        QTest::newRow("negative zero") << "-0" << 0.0;
        QTest::newRow("tiny") << "1e-400" << 0.0;
        QTest::newRow("too big") << "1E400" << qInf();
        QTest::newRow("too small") << "-1e400" << -qInf();
        QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << qInf();
        QTest::newRow("10000-digit fraction") << "0." + QString(10000, QLatin1Char('3')) << 1.0 / 3;
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto v = input::parseNumber(text.toStdString());
        QVERIFY(v);
        QCOMPARE(*v, value);
    }

    // Straight to single precision: one rounding. Through a double this entry
    // lands exactly halfway between two floats and ties down to 1.
    void singlePrecision()
    {
        QCOMPARE(input::parseSingle("1.0000000596046447753906251"), std::optional<float>(1.00000011920928955078125f));
        QCOMPARE(input::parseSingle(" 0.125 "), std::optional<float>(0.125f));
        QCOMPARE(input::parseSingle("1e40"), std::optional<float>(std::numeric_limits<float>::infinity()));
        QCOMPARE(input::parseSingle("-1E400"), std::optional<float>(-std::numeric_limits<float>::infinity()));
        QCOMPARE(input::parseSingle("inf"), std::nullopt);
    }

    // A decimal comma in the process locale must not change the result.
    void independentOfLocale()
    {
#ifdef _WIN32
        const char *german = "German_Germany.1252"; // the C runtime has it built in
#else
        QTemporaryDir dir;
        const QByteArray path = dir.path().toLocal8Bit();
        const std::string make = "localedef -i de_DE -f UTF-8 '" + path.toStdString()
                                 + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            HT_MISSING("localedef cannot build a locale with a decimal comma here (Debian package locales)");
        qputenv("LOCPATH", path);
        const char *german = "de_DE.UTF-8";
#endif
        QVERIFY(std::setlocale(LC_NUMERIC, german));
        QCOMPARE(std::strtod("2.5", nullptr), 2.0); // the trap this guards against
        const auto v = input::parseNumber("2.5");
        std::setlocale(LC_NUMERIC, "C");
        qunsetenv("LOCPATH");
        QVERIFY(v);
        QCOMPARE(*v, 2.5);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("down");
        QTest::addColumn<double>("even");
        QTest::newRow("2.5") << 2.5 << 2.0 << 2.0;
        QTest::newRow("3.5") << 3.5 << 3.0 << 4.0;
        QTest::newRow("12.5") << 12.5 << 12.0 << 12.0;
        QTest::newRow("13.5") << 13.5 << 13.0 << 14.0;
        QTest::newRow("2.9") << 2.9 << 2.0 << 3.0;
        QTest::newRow("0.5") << 0.5 << 0.0 << 0.0;
        QTest::newRow("-0.5") << -0.5 << -1.0 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0 << -2.0;
        QTest::newRow("-2.5") << -2.5 << -3.0 << -2.0;
        QTest::newRow("-2.6") << -2.6 << -3.0 << -3.0;
        QTest::newRow("60000.7") << 60000.7 << 60000.0 << 60001.0;
        QTest::newRow("65535.5") << 65535.5 << 65535.0 << 65536.0;
        QTest::newRow("2^53") << 9007199254740992.0 << 9007199254740992.0 << 9007199254740992.0;
        // Found by fuzz_number: where v - floor(v) rounds to 1, and where
        // floor(v) + 1 rounds back to v.
        QTest::newRow("-1e-40") << -1e-40 << -1.0 << 0.0;
        QTest::newRow("9.04e17") << 9.04e17 << 9.04e17 << 9.04e17;
    }
    void rounding()
    {
        QFETCH(double, v);
        QFETCH(double, down);
        QFETCH(double, even);
        QCOMPARE(input::roundDown(v), down);
        QCOMPARE(input::roundHalfEven(v), even);
    }

    void wholeInRange()
    {
        QCOMPARE(input::wholeInRange(0, 0, 255), std::optional<int>(0));
        QCOMPARE(input::wholeInRange(255, 0, 255), std::optional<int>(255));
        QCOMPARE(input::wholeInRange(256, 0, 255), std::nullopt);
        QCOMPARE(input::wholeInRange(-1, 0, 255), std::nullopt);
        QCOMPARE(input::wholeInRange(qInf(), 0, 255), std::nullopt);
        QCOMPARE(input::wholeInRange(-qInf(), 0, 255), std::nullopt);
        QCOMPARE(input::wholeInRange(qQNaN(), 0, 255), std::nullopt);
        QCOMPARE(input::wholeInRange(-0.0, 0, 255), std::optional<int>(0));
    }
};

QTEST_APPLESS_MAIN(TestNumber)
#include "tst_number.moc"
