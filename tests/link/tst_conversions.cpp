#include "link/Conversions.h"
#include "link/StationState.h"

#include <QTest>

class ConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void convertsCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dividers"); // bit 0: 1:5, bit 1: 1:25, bit 2: 1:125
        QTest::addColumn<float>("coefDiv25");
        QTest::addColumn<double>("volts");

        // 1875 / 625 = 3 V, with the start coefficient for no divider.
        QTest::newRow("no divider") << 1875 << 0 << 25.0f << 3.0;
        QTest::newRow("1:5") << 1875 << 1 << 25.0f << 15.0;
        // 5 sets bits 0 and 2. The 1:5 coefficient gives 1875 / 125 = 15 V; 1:125 would give 1875
        // / 5 = 375 V.
        QTest::newRow("1:5 wins over 1:125") << 1875 << 5 << 25.0f << 15.0;
        // 6 sets bits 1 and 2: 100 / 25 = 4 V, where 1:125 would give 20 V.
        QTest::newRow("1:25 wins over 1:125") << 100 << 6 << 25.0f << 4.0;
        QTest::newRow("1:125") << 100 << 4 << 25.0f << 20.0;
        // A coefficient of zero or below yields 0 V in place of a division by zero or a negative
        // voltage.
        QTest::newRow("coefficient 0") << 1875 << 2 << 0.0f << 0.0;
        QTest::newRow("coefficient -25") << 1875 << 2 << -25.0f << 0.0;
        QTest::newRow("code 0") << 0 << 0 << 25.0f << 0.0;
        QTest::newRow("largest code") << 65535 << 0 << 25.0f << 104.856;
    }

    void convertsCodes()
    {
        QFETCH(int, code);
        QFETCH(int, dividers);
        QFETCH(float, coefDiv25);
        QFETCH(double, volts);

        StationState s;
        s.div5On = dividers & 1;
        s.div25On = (dividers >> 1) & 1;
        s.div125On = (dividers >> 2) & 1;
        s.coefficientDiv25 = coefDiv25;
        QCOMPARE(double(::codeToVolts(s, quint16(code))), volts);
    }

    // One third has no finite binary form, so rounding the quotient to float or double on the way
    // would change it wherever long double is wider.
    void codeToVoltsKeepsExtendedPrecision()
    {
        StationState s;
        s.coefficientNoDivider = 3.0f;
        QCOMPARE(::codeToVolts(s, 1), 1.0L / 3.0L);
    }

    void convertsVolts_data()
    {
        QTest::addColumn<float>("volts");
        QTest::addColumn<int>("range"); // 0 none, 1 15 V, 2 75 V, 3 370 V
        QTest::addColumn<double>("code");

        // 1.5 * 625 = 937.5: the code keeps its fraction, rounding is left to the caller.
        QTest::newRow("1.5 V, no range flag") << 1.5f << 0 << 937.5;
        QTest::newRow("370 V, 1:125") << 370.0f << 3 << 1850.0;
        QTest::newRow("20 V, 1:25") << 20.0f << 2 << 500.0;
        QTest::newRow("10 V, 1:5") << 10.0f << 1 << 1250.0;
        // The float is widened before the multiplication; a product formed in float would lose its
        // last digits.
        QTest::newRow("product kept exact") << 0.1f << 0 << double(0.1f) * 625.0;
    }

    void convertsVolts()
    {
        QFETCH(float, volts);
        QFETCH(int, range);
        QFETCH(double, code);
        const StationState s;
        QCOMPARE(::voltsToCode(s, {range == 1, range == 2, range == 3}, volts), code);
    }

    void directionsReadDifferentFlags()
    {
        StationState s;
        s.div5On = 1; // the instrument reports 1:5 switched in
        // while the operator selected 370 V
        QCOMPARE(::voltsToCode(s, {false, false, true}, 2.0f), 10.0);
        QCOMPARE(double(::codeToVolts(s, 250)), 2.0);
    }

    void voltsToCodeHasNoGuard()
    {
        StationState s;
        s.coefficientNoDivider = -25.0f;
        QCOMPARE(::voltsToCode(s, {}, 2.0f), -50.0);
        s.coefficientNoDivider = 0.0f;
        QCOMPARE(::voltsToCode(s, {}, 2.0f), 0.0);
    }

    void startValues()
    {
        const StationState s;
        QCOMPARE(s.linkAlive, 0);
        QCOMPARE(s.watchdogCount, 25);
        QCOMPARE(s.coefficientNoDivider, 625.0f);
        QCOMPARE(s.coefficientDiv125, 5.0f);
        QCOMPARE(s.coefficientToSendDiv5, 125.0f);
        QCOMPARE(s.endCodeToSend, 890);
        QCOMPARE(s.endTimeTicksToSend, 100000);
        // 0x808080 in hexadecimal; the line colour below is 0x00FF00.
        QCOMPARE(s.chartGridColour, 8421504u);
        QCOMPARE(s.chartLineColour, 65280u);
        QVERIFY(s.resultsFileName.isEmpty());
    }
};

QTEST_APPLESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"
