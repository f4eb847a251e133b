#include "link/Conversions.h"
#include "link/StationState.h"

#include <QTest>

class ConversionsTest : public QObject {
    Q_OBJECT

private slots:
    void codeToVolts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dividers"); // bit 0: 1:5, bit 1: 1:25, bit 2: 1:125
        QTest::addColumn<float>("coefDiv25");
        QTest::addColumn<double>("volts");

        QTest::newRow("no divider") << 1875 << 0 << 25.0f << 3.0;
        QTest::newRow("1:5") << 1875 << 1 << 25.0f << 15.0;
        QTest::newRow("1:5 wins over 1:125") << 1875 << 5 << 25.0f << 15.0;
        QTest::newRow("1:25 wins over 1:125") << 100 << 6 << 25.0f << 4.0;
        QTest::newRow("1:125") << 100 << 4 << 25.0f << 20.0;
        QTest::newRow("coefficient 0") << 1875 << 2 << 0.0f << 0.0;
        QTest::newRow("coefficient -25") << 1875 << 2 << -25.0f << 0.0;
        QTest::newRow("code 0") << 0 << 0 << 25.0f << 0.0;
        QTest::newRow("largest code") << 65535 << 0 << 25.0f << 104.856;
    }

    void codeToVolts()
    {
        QFETCH(int, code);
        QFETCH(int, dividers);
        QFETCH(float, coefDiv25);
        QFETCH(double, volts);

        StationState s;
        s.Div5On = dividers & 1;
        s.Div25On = (dividers >> 1) & 1;
        s.Div125On = (dividers >> 2) & 1;
        s.ScaleCoefDiv25 = coefDiv25;
        QCOMPARE(double(CodeToVolts(s, quint16(code))), volts);
    }

    void codeToVoltsKeepsExtendedPrecision()
    {
        StationState s;
        s.ScaleCoefNoDivider = 3.0f;
        QCOMPARE(CodeToVolts(s, 1), 1.0L / 3.0L);
    }

    void voltsToCode_data()
    {
        QTest::addColumn<float>("volts");
        QTest::addColumn<int>("range"); // 0 none, 1 15 V, 2 75 V, 3 370 V
        QTest::addColumn<double>("code");

        QTest::newRow("1.5 V, no range flag") << 1.5f << 0 << 937.5;
        QTest::newRow("370 V, 1:125") << 370.0f << 3 << 1850.0;
        QTest::newRow("20 V, 1:25") << 20.0f << 2 << 500.0;
        QTest::newRow("10 V, 1:5") << 10.0f << 1 << 1250.0;
        QTest::newRow("product kept exact") << 0.1f << 0 << double(0.1f) * 625.0;
    }

    void voltsToCode()
    {
        QFETCH(float, volts);
        QFETCH(int, range);
        QFETCH(double, code);
        StationState s;
        s.RangeUsesDiv5 = range == 1;
        s.RangeUsesDiv25 = range == 2;
        s.RangeUsesDiv125 = range == 3;
        QCOMPARE(VoltsToCode(s, volts), code);
    }

    void directionsReadDifferentFlags()
    {
        StationState s;
        s.Div5On = 1; // the instrument reports 1:5 switched in
        s.RangeUsesDiv125 = 1; // while the operator selected 370 V
        QCOMPARE(VoltsToCode(s, 2.0f), 10.0);
        QCOMPARE(double(CodeToVolts(s, 250)), 2.0);
    }

    void voltsToCodeHasNoGuard()
    {
        StationState s;
        s.ScaleCoefNoDivider = -25.0f;
        QCOMPARE(VoltsToCode(s, 2.0f), -50.0);
        s.ScaleCoefNoDivider = 0.0f;
        QCOMPARE(VoltsToCode(s, 2.0f), 0.0);
    }

    void startValues()
    {
        const StationState s;
        QCOMPARE(s.LinkAlive, 0);
        QCOMPARE(s.WatchdogCount, 25);
        QCOMPARE(s.ScaleCoefNoDivider, 625.0f);
        QCOMPARE(s.ScaleCoefDiv125, 5.0f);
        QCOMPARE(s.SetScaleDiv5, 125.0f);
        QCOMPARE(s.EndCodeSet, 890);
        QCOMPARE(s.EndTimeTicksSet, 100000);
        QCOMPARE(s.ChartGridColor, 8421504u);
        QCOMPARE(s.ChartLineColor, 65280u);
        QVERIFY(s.ResultsFileName.isEmpty());
    }
};

QTEST_APPLESS_MAIN(ConversionsTest)
#include "tst_conversions.moc"
