/*
 * Exercises SelfDischargeSeries, which holds voltage measurements in time order and fits a line to
 * those inside an analysis window. Synthetic decays with a fixed seed are fed in one by one, in
 * bulk, or ahead of a window change, and the resulting RateWindow is checked for its status, its
 * extent and its slope. Expected slopes come from the known decay, from a separate two-pass fit,
 * or from a second series fed the sorted data. The remaining tests cover ordering, rejected input
 * and the generation counter.
 */
#include "analysis/SelfDischargeSeries.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <random>

// QFETCH and addColumn carry values through QVariant, so both types are declared to the meta-type
// system here, at global scope and ahead of the data tables that use them.
Q_DECLARE_METATYPE(AnalysisWindow)
Q_DECLARE_METATYPE(RateWindow::Status)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A straight decay from day 0 read with Gaussian noise, `perDay` measurements a day.
QList<Measurement> noisyLine(
    int count, double perDay, double startVolts, double voltsPerDay, double noise, unsigned seed)
{
    // The fixed seed gives repeated runs the same noise, so a tolerance that holds once keeps
    // holding with the same standard library.
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    QList<Measurement> points;
    for (int i = 0; i < count; ++i) {
        // Dividing by a double keeps the fraction: at 144 a day, index 1 is 1/144 of a day, or 10
        // minutes, and index 2880 is exactly day 20.
        const double days = i / perDay;
        points.append({days, startVolts + voltsPerDay * days + gauss(random)});
    }
    return points;
}

// The textbook two-pass fit over a slice, to hold the running sums against.
struct Reference {
    double slope;
    double standardError;
};
// Fits points[begin, end), with end excluded. It needs at least three points at differing times:
// the residual is divided by n - 2, as slope and intercept are both estimated, and the slope by
// the spread of the times.
Reference referenceFit(const QList<Measurement> &points, qsizetype begin, qsizetype end)
{
    const double n = double(end - begin);
    double meanX = 0, meanY = 0;
    for (qsizetype i = begin; i < end; ++i) {
        meanX += points[i].days / n;
        meanY += points[i].volts / n;
    }
    // The second pass sums deviations from the means, so microvolt changes aren't lost in the
    // squares of values near 12 V.
    double sxx = 0, sxy = 0;
    for (qsizetype i = begin; i < end; ++i) {
        sxx += (points[i].days - meanX) * (points[i].days - meanX);
        sxy += (points[i].days - meanX) * (points[i].volts - meanY);
    }
    const double slope = sxy / sxx;
    double residual = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const double r = points[i].volts - meanY - slope * (points[i].days - meanX);
        residual += r * r;
    }
    return {slope, std::sqrt(residual / (n - 2) / sxx)};
}

// Takes the append path, where the window moves on with each measurement, in contrast to
// setMeasurements, which gets the whole list at once.
SelfDischargeSeries appendedOneByOne(const QList<Measurement> &points, const AnalysisWindow &window)
{
    SelfDischargeSeries series(window);
    for (const Measurement &m : points)
        series.append(m);
    return series;
}

} // namespace

// QTest runs each private slot, and one with a _data twin once per row of its table. The slots
// build their own series and share no members, so they don't depend on the order they run in.
class SelfDischargeSeriesTest : public QObject {
    Q_OBJECT

private slots:
    // A known slope under Gaussian noise comes back within its standard error's
    // reach, and the standard error is the one the noise implies.
    void linearDecayRecoveredWithinItsStandardError_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<double>("voltsPerDay");
        QTest::addColumn<double>("noise");
        QTest::newRow("3 mV/day, 2 mV noise") << 7u << -0.003 << 0.002;
        QTest::newRow("50 mV/day, 5 mV noise") << 8u << -0.05 << 0.005;
        QTest::newRow("rising 1 mV/day") << 9u << 0.001 << 0.001;
    }
    void linearDecayRecoveredWithinItsStandardError()
    {
        QFETCH(unsigned, seed);
        QFETCH(double, voltsPerDay);
        QFETCH(double, noise);
        // 20 days, a measurement every 10 minutes; the window is the last 5 days.
        const QList<Measurement> points = noisyLine(2881, 144, 4.15, voltsPerDay, noise, seed);
        const SelfDischargeSeries series = appendedOneByOne(points, {});
        const RateWindow window = series.rateWindow();
        QCOMPARE(window.status, RateWindow::Status::Fitted);
        // 2881 points end at index 2880, day 20. A quarter of that span is 5 days, so the window
        // opens at index 2160, day 15, and both ends count: 2880 - 2160 + 1 = 721.
        QCOMPARE(window.points, 721);
        QCOMPARE(window.firstDays, 15.0);
        QCOMPARE(window.lastDays, 20.0);
        QVERIFY(!window.longerThanTest);
        const LineFit &line = window.line;
        QVERIFY2(std::abs(line.slope - voltsPerDay) < 3 * line.slopeStandardError,
            qPrintable(QStringLiteral("%1 ± %2").arg(line.slope).arg(line.slopeStandardError)));
        // σ / sqrt(Σ(t − t̄)²) for 721 points evenly over 5 days.
        const double expectedError = noise / std::sqrt(721.0 * (721.0 * 721.0 - 1) / 12.0) * 144;
        // The sum in the root counts time in sample steps; the factor 144 turns the error per step
        // into volts per day. With 721 points the estimated noise scatters by about 1/sqrt(2 *
        // 719), or 2.6 %, well inside the 10 % allowed.
        QVERIFY(std::abs(line.slopeStandardError / expectedError - 1) < 0.1);
        QVERIFY(std::abs(line.residualStandardDeviation / noise - 1) < 0.1);
    }

    // Each kind of window picks the measurements it names, built at once or
    // measurement by measurement.
    void windows_data()
    {
        QTest::addColumn<AnalysisWindow>("window");
        QTest::addColumn<int>("count"); // measurements, one an hour from day 0
        QTest::addColumn<RateWindow::Status>("status");
        QTest::addColumn<int>("first"); // index of the window's first measurement
        QTest::addColumn<bool>("longer");
        // 103 measurements: the last at 102 h. No window starts exactly on a measurement.
        const AnalysisWindow quarter;
        // The last quarter of 102 h starts at 102 * 0.75 = 76.5 h, so index 77 is the first one
        // inside.
        QTest::newRow("quarter: from 76.5 h") << quarter << 103 << RateWindow::Status::Fitted << 77 << false;
        // Nine points span 8 h, and a quarter of that holds only 6, 7 and 8 h. The window is
        // widened backwards to five points, starting at index 4.
        QTest::newRow("quarter, at least 5") << quarter << 9 << RateWindow::Status::Fitted << 4 << false;
        QTest::newRow("quarter, too few") << quarter << 4 << RateWindow::Status::TooFewPoints << 0 << false;
        QTest::newRow("last 10.5 h") << AnalysisWindow{WindowMode::LastHours, 10.5} << 103 << RateWindow::Status::Fitted
                                     << 92 << false;
        // 102 - 3.5 = 98.5 h leaves indexes 99 to 102. Unlike the quarter, a window of stated
        // length isn't widened to reach five points.
        QTest::newRow("last 3.5 h: 4 points")
            << AnalysisWindow{WindowMode::LastHours, 3.5} << 103 << RateWindow::Status::TooFewPoints << 99 << false;
        // 2.1 days are 50.4 h, so the window opens at 51.6 h and index 52 is its first.
        QTest::newRow("last 2.1 days") << AnalysisWindow{WindowMode::LastDays, 2.1} << 103 << RateWindow::Status::Fitted
                                       << 52 << false;
        // The window reaches back past day 0, so it takes in every measurement and longerThanTest
        // is set, the one row where it is.
        QTest::newRow("last 30 days: the whole test")
            << AnalysisWindow{WindowMode::LastDays, 30} << 103 << RateWindow::Status::Fitted << 0 << true;
        // Day 1.01 is 24.24 h, counted from day 0 and not back from the end, so index 25 comes
        // first.
        QTest::newRow("from day 1.01") << AnalysisWindow{WindowMode::FromDay, 1.01} << 103 << RateWindow::Status::Fitted
                                       << 25 << false;
        // Day 5 is 120 h, past the last measurement at 102 h. A first index equal to the count
        // stands for an empty window.
        QTest::newRow("from day 5: after the last") << AnalysisWindow{WindowMode::FromDay, 5} << 103
                                                    << RateWindow::Status::StartsAfterLastMeasurement << 103 << false;
        QTest::newRow("bad value") << AnalysisWindow{WindowMode::LastHours, NaN} << 103
                                   << RateWindow::Status::InvalidWindow << 103 << false;
        QTest::newRow("empty") << quarter << 0 << RateWindow::Status::NoMeasurements << 0 << false;
    }
    void windows()
    {
        QFETCH(AnalysisWindow, window);
        QFETCH(int, count);
        QFETCH(RateWindow::Status, status);
        QFETCH(int, first);
        QFETCH(bool, longer);
        // 24 a day gives one an hour, so an index is also the hour. A count of 0 yields an empty
        // list for the "empty" row.
        const QList<Measurement> points = noisyLine(count, 24, 12.6, -0.01, 0.001, 3);
        SelfDischargeSeries whole(window);
        whole.setMeasurements(points);
        const SelfDischargeSeries appended = appendedOneByOne(points, window);
        SelfDischargeSeries switched; // the window changed after the measurements came
        switched.setMeasurements(points);
        switched.setWindow(window);
        for (const SelfDischargeSeries *series :
            std::initializer_list<const SelfDischargeSeries *>{&whole, &appended, &switched}) {
            const RateWindow rate = series->rateWindow();
            QCOMPARE(rate.status, status);
            QCOMPARE(rate.longerThanTest, longer);
            // With these two statuses there is no window to compare, so the row's first index is
            // only a placeholder.
            if (status == RateWindow::Status::InvalidWindow || status == RateWindow::Status::NoMeasurements)
                continue;
            // Each window here runs to the last measurement, so its size follows from its first
            // index. For the row starting after the end this is 103 - 103 = 0, and the check below
            // keeps points[first] within the list.
            QCOMPARE(rate.points, count - first);
            if (rate.points > 0)
                QCOMPARE(rate.firstDays, points[first].days);
            if (status == RateWindow::Status::Fitted)
                QVERIFY(std::abs(rate.line.slope - referenceFit(points, first, count).slope) < 1e-9);
        }
    }

    // Measurements all at one time (a zero-length test) have no slope.
    void zeroLengthTest()
    {
        // The voltages differ but the times don't, so the spread of the times is zero and a slope
        // would mean dividing by it.
        SelfDischargeSeries series;
        for (int i = 0; i < 10; ++i)
            series.append({2.0, 12.0 + i * 0.001});
        QCOMPARE(series.rateWindow().status, RateWindow::Status::NoTimeSpan);
        // Ten points lie in this window, enough for a fit by number, so the status must come from
        // the missing time span. The same case is covered here through setMeasurements.
        SelfDischargeSeries fromDay({WindowMode::FromDay, 0});
        fromDay.setMeasurements(QList<Measurement>(10, {0.0, 12.0}));
        QCOMPARE(fromDay.rateWindow().status, RateWindow::Status::NoTimeSpan);
    }

    // A time going backwards lands where its time belongs, as on the chart: the
    // series and its rate are those of the sorted log.
    void timeGoingBackwardsIsSorted()
    {
        QList<Measurement> points = noisyLine(400, 100, 12.6, -0.02, 0.002, 5);
        QList<Measurement> shuffled = points;
        std::mt19937 random(17);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        shuffled.move(shuffled.indexOf(points.last()), 0); // the latest first: every later one goes back
        for (const AnalysisWindow &window :
            {AnalysisWindow{}, AnalysisWindow{WindowMode::LastHours, 24}, AnalysisWindow{WindowMode::FromDay, 2}}) {
            const SelfDischargeSeries series = appendedOneByOne(shuffled, window);
            // The 400 times are all different, so there is just one sorted order and the lists
            // must match exactly.
            QCOMPARE(series.sorted(), points);
            SelfDischargeSeries sorted(window);
            sorted.setMeasurements(points);
            const RateWindow a = series.rateWindow();
            const RateWindow b = sorted.rateWindow();
            QCOMPARE(a.status, RateWindow::Status::Fitted);
            QCOMPARE(a.points, b.points);
            // Sums built up in a different order may round differently, so the slopes are compared
            // with a tolerance while the point counts must be equal.
            QVERIFY(std::abs(a.line.slope - b.line.slope) < 1e-9);
        }

        // Equal times keep the order they came in.
        SelfDischargeSeries ties;
        ties.setMeasurements({{1.0, 3.0}, {0.5, 2.0}, {1.0, 4.0}});
        ties.append({1.0, 5.0});
        // Lands behind {0.5, 2.0} although its voltage is lower: time alone decides the order, and
        // a newcomer goes after those with the same time.
        ties.append({0.5, 1.0});
        QCOMPARE(ties.sorted(), (QList<Measurement>{{0.5, 2.0}, {0.5, 1.0}, {1.0, 3.0}, {1.0, 4.0}, {1.0, 5.0}}));
    }

    void measurementsThatAreNotNumbersAreLeftOut()
    {
        SelfDischargeSeries series;
        QVERIFY(series.append({0.0, 12.0}));
        QVERIFY(!series.append({NaN, 12.0}));
        QVERIFY(!series.append({1.0, Inf}));
        QVERIFY(!series.append({-Inf, 1.0}));
        QCOMPARE(series.size(), 1);
        // setMeasurements replaces what was there, so {0.0, 12.0} is gone, and it drops the bad
        // entries without refusing the rest of the list.
        series.setMeasurements({{0.0, 1.0}, {NaN, 1.0}, {1.0, NaN}, {2.0, 3.0}});
        QCOMPARE(series.sorted(), (QList<Measurement>{{0.0, 1.0}, {2.0, 3.0}}));
    }

    void generationChangesWithTheTestOnly()
    {
        SelfDischargeSeries series;
        const quint64 start = series.generation();
        series.append({0.0, 1.0});
        // Even a measurement that goes in ahead of the existing one leaves the generation alone,
        // as does a new window.
        series.append({-1.0, 1.0});
        series.setWindow({WindowMode::LastDays, 1});
        QCOMPARE(series.generation(), start);
        series.clear();
        QVERIFY(series.generation() != start);
        const quint64 cleared = series.generation();
        // Replacing an empty series with an empty list still counts as a new test. Only inequality
        // is checked, so the size of the step is left open.
        series.setMeasurements({});
        QVERIFY(series.generation() != cleared);
    }

    // 100,000 measurements over 200 days, µV-sized changes on 12 V, taken one by one
    // through a sliding window: the running sums agree with a fresh two-pass fit.
    void longTestKeepsItsDigits_data()
    {
        QTest::addColumn<AnalysisWindow>("window");
        QTest::newRow("quarter") << AnalysisWindow{};
        QTest::newRow("last hour") << AnalysisWindow{WindowMode::LastHours, 1};
        QTest::newRow("last 3 days") << AnalysisWindow{WindowMode::LastDays, 3};
        QTest::newRow("from day 150") << AnalysisWindow{WindowMode::FromDay, 150};
    }
    void longTestKeepsItsDigits()
    {
        QFETCH(AnalysisWindow, window);
        const int count = 100000;
        const QList<Measurement> points = noisyLine(count, count / 200.0, 12.6, -0.0005, 0.00002, 11);
        SelfDischargeSeries series(window);
        for (int i = 0; i < count; ++i) {
            series.append(points[i]);
            // Checks indexes 0, 9973, 19946 and so on to 99730, and the last one, as the two-pass
            // fit at every step would cost far too much.
            if (i % 9973 != 0 && i != count - 1)
                continue;
            const RateWindow rate = series.rateWindow();
            // Early checkpoints may have no fit yet: index 0 is a single point, and day 150 is
            // first reached at index 75000.
            if (rate.status != RateWindow::Status::Fitted)
                continue;
            // The window ends at the point just appended, so its slice is the last rate.points
            // entries up to and including i.
            const Reference expected = referenceFit(points, i + 1 - rate.points, i + 1);
            // The tolerance is a millionth of the slope's own standard error, so rounding stays
            // negligible beside the noise for short and long windows alike.
            QVERIFY2(std::abs(rate.line.slope - expected.slope) <= 1e-6 * expected.standardError,
                qPrintable(QStringLiteral("%1: %2 vs %3").arg(i).arg(rate.line.slope).arg(expected.slope)));
            QVERIFY(std::abs(rate.line.slopeStandardError / expected.standardError - 1) < 1e-6);
        }
        // The loop skips checkpoints without a fit, so this makes sure that at least the last one
        // was compared.
        QCOMPARE(series.rateWindow().status, RateWindow::Status::Fitted);
    }
};

QTEST_GUILESS_MAIN(SelfDischargeSeriesTest)
#include "tst_self_discharge_series.moc"
