#include "analysis/VerdictHistory.h"

#include "SyntheticCell.h"

#include <QTest>

#include <span>

Q_DECLARE_METATYPE(Verdict)

namespace {

const RateLimits Limits{2.0, 5.0};

SyntheticCell cell(double rate, double amplitude = 15.0, double tau = 0.8)
{
    SyntheticCell c;
    c.rateMillivoltsPerDay = rate;
    c.relaxationMillivolts = amplitude;
    c.timeConstantDays = tau;
    c.noiseMillivolts = 0.3;
    c.periodMinutes = 20.0;
    return c;
}

std::span<const Measurement> upTo(const QList<Measurement> &points, double days)
{
    const auto end = std::upper_bound(
        points.cbegin(), points.cend(), days, [](double t, const Measurement &m) { return t < m.days; });
    return {points.constData(), std::size_t(end - points.cbegin())};
}

VerdictRules rules(double minimumTestDays = 1.0)
{
    VerdictRules r;
    r.limits = Limits;
    r.minimumTestDays = minimumTestDays;
    return r;
}

RelaxationFit currentFit(const FitSamples &samples)
{
    return fitRelaxation(samples, samples.size(), 0.001);
}

} // namespace

// The verdict at checks on the test's own time grid: a function of the measurements,
// final once the 99.9 % interval stays inside one band, and final for good.
class VerdictHistoryTest : public QObject {
    Q_OBJECT

private slots:
    // A rate exactly at a limit belongs to the lower band, also when the fit's
    // rounding leaves a residue; an interval belongs to a band only when whole.
    void limitsBelongToTheLowerBand_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<Verdict>("band");
        QTest::newRow("exactly 5 as computed") << 5.000000000000778 << Verdict::Warning;
        QTest::newRow("exactly 2") << 2.0 << Verdict::Pass;
        QTest::newRow("a measurable step above 5") << 5.0001 << Verdict::Fail;
        QTest::newRow("rising voltage") << -3.0 << Verdict::Pass;
        QTest::newRow("not a number") << std::nan("") << Verdict::NoData;
    }
    void limitsBelongToTheLowerBand()
    {
        QFETCH(double, rate);
        QFETCH(Verdict, band);
        QCOMPARE(bandOf(rate, Limits), band);
        QCOMPARE(bandOf(rate, {5.0, 2.0}), Verdict::NoData); // limits in the wrong order
        QCOMPARE(bandInside({2.5, 5.000000000000778}, Limits), Verdict::Warning);
        QCOMPARE(bandInside({1.9, 2.1}, Limits), Verdict::NoData);
    }

    // A cell far from a limit becomes final after the minimum test time, at a check of
    // the grid, and a station following it check by check reaches the very verdict a
    // report of the whole log computes at once; later checks never change it.
    void finalOnceAndForGood_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<Verdict>("band");
        QTest::newRow("0.5 mV/day") << 0.5 << Verdict::Pass;
        QTest::newRow("3.5 mV/day") << 3.5 << Verdict::Warning;
        QTest::newRow("8 mV/day") << 8.0 << Verdict::Fail;
    }
    void finalOnceAndForGood()
    {
        QFETCH(double, rate);
        QFETCH(Verdict, band);
        const QList<Measurement> points = cell(rate).measure(10.0, 0.001, 7);
        VerdictHistory followed;
        std::optional<VerdictState> first;
        for (double day = 0.25; day <= 10.0; day += 0.25) {
            const FitSamples samples(upTo(points, day), 0.0);
            followed.update(samples, rules());
            const VerdictState state = followed.state(currentFit(samples));
            if (!state.final()) {
                QVERIFY2(!first, "a final verdict went back to provisional");
                continue;
            }
            if (!first)
                first = state;
            QCOMPARE(state.band, first->band);
            QCOMPARE(state.finalAtDays, first->finalAtDays);
            QVERIFY(!state.revision);
        }
        QVERIFY(first);
        QCOMPARE(first->band, band);
        QVERIFY(first->finalAtDays >= 1.0);
        QCOMPARE(std::fmod(first->finalAtDays * 24.0, VerdictCheckHours), 0.0);

        const FitSamples whole(std::span<const Measurement>(points.constData(), std::size_t(points.size())), 0.0);
        const VerdictState once = verdictHistory(whole, rules()).state(currentFit(whole));
        QCOMPARE(once.band, first->band);
        QCOMPARE(once.finalAtDays, first->finalAtDays);
    }

    // Before the minimum test time the verdict is provisional, leaning to the band of
    // the estimate, with the time it is expected to become final.
    void provisionalBeforeTheMinimum()
    {
        const QList<Measurement> points = cell(8.0).measure(10.0, 0.001, 3);
        const FitSamples early(upTo(points, 2.0), 0.0);
        const VerdictState state = verdictHistory(early, rules(4.0)).state(currentFit(early));
        QCOMPARE(state.stage, VerdictState::Stage::Provisional);
        QCOMPARE(state.band, Verdict::Fail);
        QVERIFY(state.expectedFinalDays);
        QVERIFY(*state.expectedFinalDays >= 4.0);
        const FitSamples later(upTo(points, 6.0), 0.0);
        const VerdictState after = verdictHistory(later, rules(4.0)).state(currentFit(later));
        QVERIFY(after.final());
        QVERIFY(after.finalAtDays >= 4.0);
    }

    // A cell final as ГОДЕН that starts losing fast: the verdict stays, under revision
    // once the data contradict it.
    void revisionKeepsTheVerdict()
    {
        QList<Measurement> points = cell(0.5).measure(12.0, 0.001, 5);
        for (Measurement &m : points) {
            if (m.days > 6.0)
                m.volts -= 0.030 * (m.days - 6.0);
        }
        VerdictHistory history;
        const FitSamples samples(std::span<const Measurement>(points.constData(), std::size_t(points.size())), 0.0);
        history.update(samples, rules());
        const VerdictState state = history.state(currentFit(samples));
        QVERIFY(state.final());
        QCOMPARE(state.band, Verdict::Pass);
        QVERIFY(state.finalAtDays <= 6.0);
        QVERIFY(state.revision);
        QVERIFY(state.revisionAtDays > 6.0);
    }

    // New rules start the history anew: limits changed after a final verdict judge
    // the same measurements again.
    void rulesStartAnew()
    {
        const QList<Measurement> points = cell(3.5).measure(8.0, 0.001, 9);
        const FitSamples samples(std::span<const Measurement>(points.constData(), std::size_t(points.size())), 0.0);
        VerdictHistory history;
        history.update(samples, rules());
        QCOMPARE(history.state(currentFit(samples)).band, Verdict::Warning);
        VerdictRules strict = rules();
        strict.limits = {1.0, 2.0};
        history.update(samples, strict);
        QCOMPARE(history.rules(), strict);
        QCOMPARE(history.state(currentFit(samples)).band, Verdict::Fail);
    }
};

QTEST_GUILESS_MAIN(VerdictHistoryTest)
#include "tst_verdict_history.moc"
