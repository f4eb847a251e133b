#include "session/InstrumentRestarts.h"

#include <QTest>

#include <cmath>

namespace {

constexpr long double Minute = 1.0L / 1440.0L;
constexpr qint64 MinuteMs = 60000;

// A test of one measurement a minute, each logged as soon as it came.
struct Following {
    InstrumentRestarts restarts;
    qint64 nowMs = 1'000'000;
    QList<long double> fileDays;

    Following() { restarts.begin(QStringLiteral("cell.txt"), std::nullopt, std::nullopt); }

    InstrumentRestarts::Placement take(long double instrumentDays, quint16 number)
    {
        const InstrumentRestarts::Placement placed = restarts.place(instrumentDays, number, nowMs);
        restarts.logged(instrumentDays, placed.fileDays, number, nowMs);
        fileDays << placed.fileDays;
        return placed;
    }
};

bool rising(const QList<long double> &days)
{
    for (qsizetype i = 1; i < days.size(); ++i)
        if (!(days[i] > days[i - 1]))
            return false;
    return true;
}

} // namespace

// The results file's days across an instrument's restarts: never back, every
// measurement kept, the gap as the PC's clock saw it.
class InstrumentRestartsTest : public QObject {
    Q_OBJECT

private slots:
    void aTestWithoutRestartsKeepsTheInstrumentsDays()
    {
        Following test;
        for (int i = 1; i <= 10; ++i) {
            test.nowMs += MinuteMs;
            const auto placed = test.take(i * Minute, quint16(i));
            QVERIFY(!placed.noticed);
            QCOMPARE(placed.fileDays, i * Minute);
        }
        QCOMPARE(test.restarts.offset().days, 0.0L);
    }

    // Its clock at 0 again, numbers from 1, the test going on: the days go on from
    // the last one by the PC's gap; every later measurement keeps the new offset.
    void restartGoesOnByThePcsClock()
    {
        Following test;
        for (int i = 1; i <= 100; ++i) {
            test.nowMs += MinuteMs;
            test.take(i * Minute, quint16(i));
        }
        test.nowMs += 30 * MinuteMs; // off for half an hour, then a minute to the first record
        const auto first = test.take(Minute, 1);
        QVERIFY(first.noticed);
        QVERIFY(first.newOffset);
        // The offset on the file's grid of 8 decimals of a day.
        QVERIFY(std::abs(double(first.fileDays - 130 * Minute)) < 1e-8);
        for (int i = 2; i <= 10; ++i) {
            test.nowMs += MinuteMs;
            const auto placed = test.take(i * Minute, quint16(i));
            QVERIFY(!placed.noticed && !placed.newOffset);
        }
        QVERIFY(rising(test.fileDays));
        QVERIFY(std::abs(double(test.restarts.offset().days - 129 * Minute)) < 1e-8);
        QCOMPARE(double(test.restarts.offset().days * 1e8L), std::round(double(test.restarts.offset().days * 1e8L)));
        QCOMPARE(test.fileDays.size(), 110);
    }

    // The live clock shows the restart first; records from before it still wait in
    // the instrument's memory and come first, the new ones after them.
    void liveClockFirstThenWaitingRecords()
    {
        Following test;
        QVERIFY(!test.restarts.liveClock(7812 * 60 * 5, true));
        for (int i = 1; i <= 5; ++i)
            test.take(i * Minute, quint16(i));
        QVERIFY(test.restarts.liveClock(100, true));
        QVERIFY(!test.restarts.liveClock(200, true)); // said once
        const auto waiting = test.take(6 * Minute, 6);
        QVERIFY(!waiting.newOffset);
        const auto first = test.take(Minute, 1);
        QVERIFY(!first.noticed); // the clock said so already
        QVERIFY(first.newOffset);
        QVERIFY(rising(test.fileDays));
    }

    // A record saved before a station's kill and offered again is the same line, not
    // a restart; also right after one.
    void resendIsNoRestart()
    {
        Following test;
        for (int i = 1; i <= 3; ++i)
            test.take(i * Minute, quint16(i));
        const auto again = test.restarts.place(3 * Minute, 3, test.nowMs);
        QVERIFY(!again.noticed);
        QCOMPARE(again.fileDays, test.fileDays.last());

        test.take(Minute, 1); // the restart
        const long double after = test.fileDays.last();
        const auto resent = test.restarts.place(Minute, 1, test.nowMs);
        QVERIFY(!resent.noticed && !resent.newOffset);
        QCOMPARE(resent.fileDays, after);
    }

    // A station started again after the instrument's restart: the kept offset places
    // the next records where the file goes on, and the resend of the last one again.
    void keptOffsetAcrossTheStationsRestart()
    {
        Following before;
        for (int i = 1; i <= 10; ++i)
            before.take(i * Minute, quint16(i));
        before.take(Minute, 1);
        before.take(2 * Minute, 2);
        const InstrumentRestarts::Offset kept = before.restarts.offset();

        InstrumentRestarts after;
        after.restore(kept);
        after.begin(QStringLiteral("cell.txt"), before.fileDays.last(), std::nullopt);
        QCOMPARE(after.place(2 * Minute, 2, 0).fileDays, before.fileDays.last());
        const auto next = after.place(3 * Minute, 3, 0);
        QVERIFY(!next.noticed);
        QCOMPARE(double(next.fileDays), double(kept.days + 3 * Minute));

        // Kept for another file, or a new test: it starts from nothing.
        InstrumentRestarts other;
        other.restore(kept);
        other.begin(QStringLiteral("other.txt"), std::nullopt, std::nullopt);
        QCOMPARE(other.offset().days, 0.0L);
    }

    // Numbers wrap past 65535 to 1 without any restart.
    void numberWrapIsNoRestart()
    {
        Following test;
        test.take(Minute, 65534);
        test.take(2 * Minute, 65535);
        const auto wrapped = test.take(3 * Minute, 1);
        QVERIFY(!wrapped.noticed);
        QCOMPARE(wrapped.fileDays, 3 * Minute);
    }

    void testEnd_data()
    {
        QTest::addColumn<double>("lastSeconds");
        QTest::addColumn<double>("lastVolts");
        QTest::addColumn<bool>("byInstrument");
        // End time 3600 s, end voltage 11.0 V, one code 1.6 mV, a minute's period.
        QTest::newRow("end time reached") << 3600.0 << 12.0 << true;
        QTest::newRow("end time within half a period") << 3580.0 << 12.0 << true;
        QTest::newRow("end voltage reached") << 1800.0 << 10.999 << true;
        QTest::newRow("end voltage within a code") << 1800.0 << 11.0015 << true;
        QTest::newRow("neither: lost") << 1800.0 << 11.5 << false;
        QTest::newRow("a period short of the time: lost") << 3540.0 << 11.5 << false;
    }

    void testEnd()
    {
        QFETCH(double, lastSeconds);
        QFETCH(double, lastVolts);
        QFETCH(bool, byInstrument);
        TestEndFacts facts;
        facts.lastInstrumentDays = lastSeconds / 86400.0;
        facts.lastVolts = lastVolts;
        facts.endSeconds = 3600;
        facts.endVolts = 11.0;
        facts.periodSeconds = 60;
        facts.voltsPerCode = 1.0 / 625.0;
        QCOMPARE(judgeTestEnd(facts) == TestEnd::ByInstrument, byInstrument);
    }

    // Nothing measured, nothing known of the end: no end met.
    void testEndWithoutFactsIsLost() { QCOMPARE(judgeTestEnd({}), TestEnd::Lost); }
};

QTEST_GUILESS_MAIN(InstrumentRestartsTest)
#include "tst_instrument_restarts.moc"
