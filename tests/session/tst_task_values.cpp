#include "link/StationState.h"
#include "session/TaskValues.h"

#include <QTest>

class TaskValuesTest : public QObject {
    Q_OBJECT

private slots:
    void coefficient_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<float>("value");

        QTest::newRow("lower bound") << "C"
                                     << "1" << true << 1.0f;
        QTest::newRow("upper bound") << "C"
                                     << "1000" << true << 1000.0f;
        QTest::newRow("below") << "C"
                               << "0.99" << false << 0.99f;
        QTest::newRow("above") << "C"
                               << "1000.5" << false << 1000.5f;
        QTest::newRow("empty") << "C"
                               << "" << false << -1.0f;
        QTest::newRow("lone separator") << "C"
                                        << "." << false << -1.0f;
        QTest::newRow("comma where the point is the separator") << "C"
                                                                << "1,5" << false << -1.0f;
        QTest::newRow("group separator is no separator") << "C"
                                                         << "1,000" << false << -1.0f;
        QTest::newRow("point where the comma is the separator") << "ru_RU"
                                                                << "1.5" << false << -1.0f;
        QTest::newRow("comma separator") << "ru_RU"
                                         << "262,5" << true << 262.5f;
        QTest::newRow("rounded to single precision first") << "C"
                                                           << "1000.00001" << true << 1000.0f;
        QTest::newRow("and from below") << "C"
                                        << "0.999999999" << true << 1.0f;
    }

    void coefficient()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(float, value);

        const task::Coefficient c = task::checkCoefficient(text, QLocale(locale));
        QCOMPARE(c.valid, valid);
        QCOMPARE(c.value, value);
    }

    void range_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("flags"); // bit 0: 1:5, bit 1: 1:25, bit 2: 1:125

        QTest::newRow("none selected") << -1 << 0;
        QTest::newRow("3 V") << 0 << 0;
        QTest::newRow("15 V") << 1 << 1;
        QTest::newRow("75 V") << 2 << 2;
        QTest::newRow("370 V") << 3 << 4;
    }

    void range()
    {
        QFETCH(int, index);
        QFETCH(int, flags);
        const RangeFlags range = task::rangeFlags(index);
        QCOMPARE(int(range.div5) | (int(range.div25) << 1) | (int(range.div125) << 2), flags);
        StationState s;
        s.rangeUsesDiv5 = s.rangeUsesDiv25 = s.rangeUsesDiv125 = 1;
        task::applyTaskValues(s, {index, {}, {}, -1, {}}, false);
        QCOMPARE(s.rangeUsesDiv5 | (s.rangeUsesDiv25 << 1) | (s.rangeUsesDiv125 << 2), flags);
    }

    void endVoltage_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<float>("coefficient"); // of the selected range
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("code");

        QTest::newRow("3 V, 2 V") << 0 << 100.0f << "2" << true << 200;
        QTest::newRow("code 5 too low") << 0 << 100.0f << "0.05" << false << 0;
        QTest::newRow("code 1050 too high") << 0 << 100.0f << "10.5" << false << 0;
        QTest::newRow("upper bound") << 0 << 100.0f << "10" << true << 1000;
        QTest::newRow("single-precision volts reach the lower bound") << 0 << 100.0f << "0.1" << true << 10;
        QTest::newRow("truncated") << 0 << 100.0f << "2.345" << true << 234;
        QTest::newRow("75 V by the 1:25 coefficient") << 2 << 25.0f << "20" << true << 500;
        QTest::newRow("not a number") << 0 << 100.0f << "" << false << 0;
        QTest::newRow("zero coefficient") << 3 << 0.0f << "100" << false << 0;
    }

    void endVoltage()
    {
        QFETCH(int, range);
        QFETCH(float, coefficient);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, code);

        StationState s;
        s.coefficientNoDivider = s.coefficientDiv5 = s.coefficientDiv25 = s.coefficientDiv125 = 7.0f;
        float *selected[] = {&s.coefficientNoDivider, &s.coefficientDiv5, &s.coefficientDiv25, &s.coefficientDiv125};
        *selected[range] = coefficient;
        const task::EndCode endCode = task::endVoltageCode(s, range, text, QLocale::c());
        QCOMPARE(endCode.valid, valid);
        QCOMPARE(endCode.code, quint16(code));
        task::applyTaskValues(s, {range, text, {}, -1, {}}, false, QLocale::c());
        QCOMPARE(s.endCodeToSend, quint16(code));
    }

    void endTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("ticks");

        QTest::newRow("1 h") << "1" << 2 << true << qint64(28125000);
        QTest::newRow("1 day") << "1" << 3 << true << qint64(675000000);
        QTest::newRow("1 week") << "1" << 4 << true << qint64(4725000000);
        QTest::newRow("1 month") << "1" << 5 << true << qint64(20545312500);
        QTest::newRow("1 year") << "1" << 6 << true << qint64(246543750000);
        QTest::newRow("1.5 min") << "1.5" << 1 << true << qint64(703125);
        QTest::newRow("0.05 s too short") << "0.05" << 0 << false << qint64(0);
        QTest::newRow("0.1 s truncated") << "0.1" << 0 << true << qint64(781);
        QTest::newRow("longest in years, below 2^47") << "570.8418418827795" << 6 << true << qint64(140737488354687);
        QTest::newRow("too long") << "571" << 6 << false << qint64(0);
        QTest::newRow("empty with a unit") << "" << 2 << false << qint64(0);
        QTest::newRow("no unit keeps the ticks") << "5" << -1 << true << qint64(100000);
        QTest::newRow("no unit, empty: 0") << "" << -1 << true << qint64(0);
    }

    void endTime()
    {
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(bool, valid);
        QFETCH(qint64, ticks);

        QCOMPARE(task::endTimeTicks(text, unit, QLocale::c()).valid, valid);
        StationState s; // the end ticks start at 100000
        task::applyTaskValues(s, {0, {}, text, unit, {}}, false, QLocale::c());
        QCOMPARE(s.endTimeTicksToSend, ticks);
    }

    // In manual mode with the link alive the valid coefficients are the ones to send;
    // an invalid one keeps what was sent before, and outside manual mode none is copied.
    void coefficientsFollowTheFields()
    {
        StationState s;
        task::OperatorTask typed{0, {}, {}, -1, {"1", "260", "1", "1"}};
        task::applyTaskValues(s, typed, false, QLocale::c());
        QCOMPARE(s.coefficientToSendDiv5, 125.0f);
        task::applyTaskValues(s, typed, true, QLocale::c());
        QCOMPARE(s.coefficientToSendDiv5, 260.0f);
        QCOMPARE(s.coefficientToSendNoDivider, 1.0f);
        typed.coefficients[1] = QStringLiteral("0");
        typed.coefficients[2] = QStringLiteral("1000.5");
        task::applyTaskValues(s, typed, true, QLocale::c());
        QCOMPARE(s.coefficientToSendDiv5, 260.0f);
        QCOMPARE(s.coefficientToSendDiv25, 1.0f);
    }

    // "Задать" takes the field's text at the click; until a control frame carries the
    // request, the fields typed on do not change what it sends.
    void aCoefficientSetIsTheTextAtTheClick()
    {
        StationState s;
        QVERIFY(task::setCoefficient(s, 1, QStringLiteral("260"), QLocale::c()));
        QCOMPARE(s.coefficientToSendDiv5, 260.0f);
        QCOMPARE(s.requestCoefficientDiv5, StationState::Flag(1));
        task::applyTaskValues(s, {0, {}, {}, -1, {"300", "270", "300", "300"}}, true, QLocale::c());
        QCOMPARE(s.coefficientToSendDiv5, 260.0f);
        QCOMPARE(s.coefficientToSendNoDivider, 300.0f);

        QVERIFY(!task::setCoefficient(s, 3, QStringLiteral("0"), QLocale::c()));
        QCOMPARE(s.requestCoefficientDiv125, StationState::Flag(0));
        QCOMPARE(s.coefficientToSendDiv125, 300.0f);
        QVERIFY(!task::setCoefficient(s, 4, QStringLiteral("10"), QLocale::c()));
    }
};

QTEST_GUILESS_MAIN(TaskValuesTest)
#include "tst_task_values.moc"
