// The uncertainty budget of a calibration point against a case worked out
// by hand, and the decision rules at and around their edges.
#include <QtTest>

#include "uncertainty.h"

using namespace calibration;

class TestUncertainty : public QObject
{
    Q_OBJECT
private slots:
    void budget()
    {
        // 25.01, 25.02, 25.01, 25.02, 25.01 beside a reference of U = 0.10 (k = 2):
        //   mean 25.014; deviations -4, 6, -4, 6, -4 thousandths, squares 120e-6,
        //   s = sqrt(120e-6 / 4) = 0.0054772; spread 0.01
        //   reference  0.10 / 2          = 0.05
        //   resolution 0.01 / sqrt(12)   = 0.0028868
        //   mean       0.0054772 / sqrt(5) = 0.0024495
        //   spread     0.01 / sqrt(12)   = 0.0028868
        //   combined sqrt(0.0025 + 8.3333e-6 + 6.0e-6 + 8.3333e-6) = 0.0502262
        //   U = 2 * 0.0502262 = 0.1004524, given as 0.101 (up)
        const Statistics s = statisticsOf({2501, 2502, 2501, 2502, 2501});
        QCOMPARE(s.count, 5);
        QVERIFY(qAbs(s.mean - 25.014) < 1e-9);
        QVERIFY(qAbs(s.stddev - 0.0054772) < 1e-7);
        QVERIFY(qAbs(s.spread - 0.01) < 1e-9);
        const Budget b = budgetOf(0.10, s);
        QVERIFY(qAbs(b.reference - 0.05) < 1e-9);
        QVERIFY(qAbs(b.resolution - 0.0028868) < 1e-7);
        QVERIFY(qAbs(b.mean - 0.0024495) < 1e-7);
        QVERIFY(qAbs(b.spread - 0.0028868) < 1e-7);
        QVERIFY(qAbs(b.combined - 0.0502262) < 1e-7);
        QCOMPARE(b.expanded, 0.101);

        // A sensor that held still: only the reference and the resolution count.
        const Budget still = budgetOf(0.0, statisticsOf({5530, 5530, 5530}));
        QVERIFY(qAbs(still.combined - 0.0028868) < 1e-7);
        QCOMPARE(still.expanded, 0.006);
        // One reading has no scatter of its own to count.
        QCOMPARE(statisticsOf({2500}).stddev, 0.0);
    }

    void rounding()
    {
        QCOMPARE(upToThousandth(0.1004524), 0.101);
        QCOMPARE(upToThousandth(0.1), 0.1); // not 0.101 for the binary form of 0.1
        QCOMPARE(toThousandth(0.0125), 0.013);
        QCOMPARE(toThousandth(-0.0125), -0.013);
    }

    void decides_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("error");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<QString>("conformity");

        QTest::newRow("simple, inside") << "simple" << 0.2 << 0.5 << 0.3 << "pass";
        QTest::newRow("simple, on the edge") << "simple" << -0.3 << 0.5 << 0.3 << "pass";
        QTest::newRow("simple, just outside") << "simple" << 0.301 << 0.0 << 0.3 << "fail";
        QTest::newRow("guard band, clear of the edge") << "guard-band" << 0.1 << 0.1 << 0.3 << "pass";
        QTest::newRow("guard band, U reaches the edge") << "guard-band" << -0.2 << 0.1 << 0.3 << "pass";
        QTest::newRow("guard band, U crosses it") << "guard-band" << 0.25 << 0.1 << 0.3 << "indeterminate";
        QTest::newRow("guard band, outside within U") << "guard-band" << -0.35 << 0.1 << 0.3 << "indeterminate";
        QTest::newRow("guard band, outside by U exactly") << "guard-band" << 0.4 << 0.1 << 0.3 << "indeterminate";
        QTest::newRow("guard band, outside beyond U") << "guard-band" << 0.41 << 0.1 << 0.3 << "fail";
        QTest::newRow("humidity, guard band") << "guard-band" << 2.2 << 1.0 << 3.0 << "indeterminate";
    }
    void decides()
    {
        QFETCH(QString, rule);
        QFETCH(double, error);
        QFETCH(double, u);
        QFETCH(double, tolerance);
        QFETCH(QString, conformity);
        const auto r = ruleNamed(rule.toStdString());
        QVERIFY(r);
        QCOMPARE(QLatin1String(ruleName(*r)), rule);
        QCOMPARE(QLatin1String(conformityName(decide(*r, error, u, tolerance))), conformity);
    }

    void ruleNames()
    {
        QVERIFY(!ruleNamed("Simple"));
        QVERIFY(!ruleNamed("guard band"));
        QVERIFY(!ruleNamed(""));
    }
};

QTEST_GUILESS_MAIN(TestUncertainty)
#include "tst_uncertainty.moc"
