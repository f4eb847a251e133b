#include "analysis/AnalysisTexts.h"
#include "analysis/FitCurve.h"
#include "analysis/SelfDischargeFigures.h"

#include "base/TextFile.h"
#include "results/ResultsLines.h"

#include <QTest>

#include <cmath>
#include <random>

Q_DECLARE_METATYPE(AnalysisWindow)
Q_DECLARE_METATYPE(Measurement)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Projection::Outcome)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
const QLocale Russian(QLocale::Russian);

// A cell losing `millivoltsPerDay` from 12.6 V, one measurement an hour for `days`.
SelfDischargeSeries losing(double millivoltsPerDay, double days, double noise = 0.0, unsigned seed = 1)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
    QList<Measurement> points;
    for (int hour = 0; hour <= days * 24; ++hour) {
        const double t = hour / 24.0;
        points.append({t, 12.6 - millivoltsPerDay / 1000.0 * t + (noise > 0 ? gauss(random) : 0.0)});
    }
    SelfDischargeSeries series;
    series.setMeasurements(points);
    return series;
}

TestContext endingAt(std::optional<double> endVoltage)
{
    TestContext context;
    context.endVoltage = endVoltage;
    context.started = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    return context;
}

} // namespace

class SelfDischargeFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void verdictAgainstLimits_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("pass");
        QTest::addColumn<double>("warning");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("well below") << 0.5 << 2.0 << 5.0 << Verdict::Pass;
        QTest::newRow("at the pass limit") << 2.0 << 2.0 << 5.0 << Verdict::Pass;
        QTest::newRow("just above it") << 2.000001 << 2.0 << 5.0 << Verdict::Warning;
        QTest::newRow("at the warning limit") << 5.0 << 2.0 << 5.0 << Verdict::Warning;
        QTest::newRow("above") << 5.000001 << 2.0 << 5.0 << Verdict::Fail;
        QTest::newRow("rising voltage") << -3.0 << 2.0 << 5.0 << Verdict::Pass;
        QTest::newRow("equal limits") << 3.0 << 3.0 << 3.0 << Verdict::Pass;
        QTest::newRow("equal limits, above") << 3.1 << 3.0 << 3.0 << Verdict::Fail;
        QTest::newRow("wrong order") << 1.0 << 5.0 << 2.0 << Verdict::NoData;
        QTest::newRow("pass nan") << 1.0 << NaN << 5.0 << Verdict::NoData;
        QTest::newRow("warning inf") << 100.0 << 2.0 << Inf << Verdict::NoData;
        QTest::newRow("negative limit") << -5.0 << -1.0 << 5.0 << Verdict::NoData;
        QTest::newRow("rate nan") << NaN << 2.0 << 5.0 << Verdict::NoData;
        QTest::newRow("rate inf") << Inf << 2.0 << 5.0 << Verdict::NoData;
    }
    void verdictAgainstLimits()
    {
        QFETCH(double, rate);
        QFETCH(double, pass);
        QFETCH(double, warning);
        QFETCH(Verdict, verdict);
        QCOMPARE(judgeRate(rate, {pass, warning}), verdict);
    }

    // The figures of a noisy 3 mV/day loss over 8 days, judged; wrong limits give no
    // verdict and say why, the figures stay.
    void figuresAndVerdict()
    {
        const SelfDischargeSeries series = losing(3.0, 8.0, 0.001, 2);
        const AnalysisFigures figures = computeFigures(series, {}, endingAt(12.0), {2.0, 5.0});
        QCOMPARE(figures.measurements, 193);
        QVERIFY(figures.enoughData);
        QCOMPARE(figures.elapsedDays, 8.0);
        QCOMPARE(figures.startVolts, series.sorted().first().volts);
        QCOMPARE(figures.presentVolts, series.sorted().last().volts);
        QVERIFY(std::abs(figures.lossMillivolts - (figures.startVolts - figures.presentVolts) * 1000) < 1e-9);
        QVERIFY(figures.rateMillivoltsPerDay && figures.rateStandardError);
        QVERIFY(std::abs(*figures.rateMillivoltsPerDay - 3.0) < 3 * *figures.rateStandardError);
        QVERIFY(
            std::abs(*figures.ratePercentPer30Days - *figures.rateMillivoltsPerDay * 3 / figures.startVolts) < 1e-9);
        QCOMPARE(figures.rateWindow.firstDays, 6.0);
        QCOMPARE(figures.verdict, Verdict::Warning);
        QVERIFY(figures.verdictProblem.isEmpty());

        for (const RateLimits &bad : {RateLimits{5.0, 2.0}, RateLimits{NaN, 5.0}, RateLimits{2.0, Inf}}) {
            const AnalysisFigures refused = computeFigures(series, {}, endingAt(12.0), bad);
            QCOMPARE(refused.verdict, Verdict::NoData);
            QCOMPARE(refused.verdictProblem, limitsProblem(bad));
            QVERIFY(!refused.verdictProblem.isEmpty());
            QCOMPARE(refused.rateMillivoltsPerDay, figures.rateMillivoltsPerDay);
        }
    }

    // Too little to judge: "нет данных" with the reason, never a verdict.
    void noVerdictWithoutARate_data()
    {
        QTest::addColumn<QList<Measurement>>("points");
        QTest::addColumn<AnalysisWindow>("window");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("enoughData");
        QTest::newRow("no measurements") << QList<Measurement>() << AnalysisWindow{} << QStringLiteral("Нет измерений")
                                         << false;
        QTest::newRow("four") << QList<Measurement>{{0, 12.6}, {0.1, 12.5}, {0.2, 12.4}, {0.3, 12.3}}
                              << AnalysisWindow{}
                              << QStringLiteral("Недостаточно данных: в окне 4 изм., нужно не меньше 5") << false;
        QTest::newRow("zero-length test")
            << QList<Measurement>(6, {1.5, 12.6}) << AnalysisWindow{}
            << QStringLiteral("Недостаточно данных: все измерения окна в один момент времени") << false;
        const QList<Measurement> day = losing(3.0, 1.0).sorted();
        QTest::newRow("window longer than the test")
            << day << AnalysisWindow{WindowMode::LastDays, 7}
            << QStringLiteral("Окно анализа длиннее теста: скорость взята по всему тесту") << true;
        QTest::newRow("window after the test")
            << day << AnalysisWindow{WindowMode::FromDay, 2}
            << QStringLiteral("Окно анализа начинается после последнего измерения") << true;
        QTest::newRow("window not a number") << day << AnalysisWindow{WindowMode::LastHours, NaN}
                                             << QStringLiteral("Окно анализа: нужно число часов больше нуля") << true;
    }
    void noVerdictWithoutARate()
    {
        QFETCH(QList<Measurement>, points);
        QFETCH(AnalysisWindow, window);
        QFETCH(QString, problem);
        QFETCH(bool, enoughData);
        SelfDischargeSeries series(window);
        series.setMeasurements(points);
        const AnalysisFigures figures = computeFigures(series, fitExponential(points), endingAt(10.0), {});
        QCOMPARE(figures.verdict, Verdict::NoData);
        QCOMPARE(figures.verdictProblem, problem);
        QCOMPARE(figures.enoughData, enoughData);
        QCOMPARE(verdictText(figures.verdict), QStringLiteral("нет данных"));
        QCOMPARE(verdictLineText(figures), QStringLiteral("нет данных (") + problem + u')');
        if (!figures.rateWindow.longerThanTest) {
            QVERIFY(!figures.rateMillivoltsPerDay);
            QVERIFY(!rateText(figures, Russian).contains(u'±'));
        } else {
            QVERIFY(figures.rateMillivoltsPerDay); // shown, over the whole test
        }
    }

    void projection_data()
    {
        QTest::addColumn<double>("millivoltsPerDay");
        QTest::addColumn<std::optional<double>>("endVoltage");
        QTest::addColumn<Projection::Outcome>("outcome");
        QTest::addColumn<double>("atDays");
        QTest::newRow("100 mV/day to 12.0 V") << 100.0 << std::optional(12.0) << Projection::Outcome::At << 6.0;
        QTest::newRow("rising") << -10.0 << std::optional(12.0) << Projection::Outcome::NeverReached << 0.0;
        QTest::newRow("no end voltage") << 100.0 << std::optional<double>() << Projection::Outcome::NoEndVoltage << 0.0;
        QTest::newRow("reached") << 100.0 << std::optional(12.45) << Projection::Outcome::Reached << 0.0;
        QTest::newRow("end above the start") << 100.0 << std::optional(13.0) << Projection::Outcome::Reached << 0.0;
    }
    void projection()
    {
        QFETCH(double, millivoltsPerDay);
        QFETCH(std::optional<double>, endVoltage);
        QFETCH(Projection::Outcome, outcome);
        QFETCH(double, atDays);
        const SelfDischargeSeries series = losing(millivoltsPerDay, 2.0);
        const AnalysisFigures figures = computeFigures(series, {}, endingAt(endVoltage), {});
        QCOMPARE(figures.projection.outcome, outcome);
        if (outcome == Projection::Outcome::At || outcome == Projection::Outcome::NeverReached)
            QCOMPARE(figures.projection.method, Projection::Method::Linear);
        if (outcome == Projection::Outcome::At) {
            QVERIFY(std::abs(figures.projection.atDays - atDays) < 1e-9);
            QVERIFY(std::abs(figures.projection.remainingDays - (atDays - 2.0)) < 1e-9);
            QCOMPARE(projectionText(figures, Russian), QStringLiteral("через 4 сут 0 ч"));
            QCOMPARE(projectionDateText(figures, Russian),
                Russian.toString(QDateTime(QDate(2025, 3, 7), QTime(9, 0)), QLocale::ShortFormat));
            QCOMPARE(projectionMethodText(figures), QStringLiteral("по прямой"));
            QCOMPARE(timeConstantText(figures, Russian), QStringLiteral("не рассчитана"));
        }
    }

    // With a usable exponential fit the projection follows the curve, and the
    // curve's points for the chart run through the measurements to the end voltage.
    void exponentialProjectionAndCurve()
    {
        QList<Measurement> points;
        for (int i = 0; i <= 200; ++i) {
            const double t = i * 0.05;
            points.append({t, 10.5 + 2.1 * std::exp(-t / 10.0)});
        }
        SelfDischargeSeries series;
        series.setMeasurements(points);
        const ExponentialFit fit = fitExponential(points);
        QVERIFY(fit.usable());
        const AnalysisFigures figures = computeFigures(series, fit, endingAt(10.8), {});
        QCOMPARE(figures.projection.method, Projection::Method::Exponential);
        QCOMPARE(figures.projection.outcome, Projection::Outcome::At);
        const double crossing = 10.0 * std::log(7.0);
        QVERIFY(std::abs(figures.projection.atDays - crossing) < 1e-4);
        QCOMPARE(projectionMethodText(figures), QStringLiteral("по экспоненте"));
        QVERIFY(timeConstantText(figures, Russian).startsWith(QStringLiteral("10,0")));
        QVERIFY(timeConstantText(figures, Russian).endsWith(QStringLiteral(" сут")));
        QVERIFY(asymptoteText(figures, Russian).startsWith(QStringLiteral("10,500")));

        const FitCurve curve = sampleFitCurve(figures, 100.0, 50);
        QCOMPARE(curve.fitted.size(), 50);
        QCOMPARE(curve.fitted.first().x(), 0.0);
        QCOMPARE(curve.fitted.last().x(), 10.0);
        QVERIFY(std::abs(curve.fitted[20].y() - fit.voltsAt(curve.fitted[20].x())) < 1e-12);
        QCOMPARE(curve.projection.first().x(), 10.0);
        QVERIFY(std::abs(curve.projection.last().x() - crossing) < 1e-4);
        QVERIFY(std::abs(curve.projection.last().y() - 10.8) < 1e-6);
        // A chart edge before the crossing cuts the projection there.
        const FitCurve cut = sampleFitCurve(figures, 15.0, 50);
        QCOMPARE(cut.projection.last().x(), 15.0);
        QVERIFY(sampleFitCurve(figures, 5.0, 50).projection.isEmpty());

        // The linear fallback draws its window's line and the line on to the end.
        const AnalysisFigures linear = computeFigures(series, {}, endingAt(10.8), {});
        const FitCurve straight = sampleFitCurve(linear, 100.0);
        QCOMPARE(straight.fitted.size(), 2);
        QCOMPARE(straight.fitted.first().x(), linear.rateWindow.firstDays);
        QVERIFY(std::abs(straight.projection.last().y() - 10.8) < 1e-9);
        QVERIFY(sampleFitCurve(computeFigures(SelfDischargeSeries(), {}, endingAt(10.8), {}), 100.0).fitted.isEmpty());
    }

    // A whole results log of 100,000 lines, edited by hand and stopped: the log's
    // reader gives the measurements, the figures and the fit come from them.
    void longEditedLog()
    {
        QStringList lines = headerLines(QStringLiteral("Cell"), QStringLiteral("3,302"), QStringLiteral("1"),
            QStringLiteral("лет"), QDateTime(QDate(2025, 1, 1), QTime(8, 0)), Russian);
        std::mt19937_64 random(9);
        std::normal_distribution<double> noise(0.0, 0.0005);
        for (int i = 0; i < 100000; ++i) {
            const double t = i / 500.0; // 200 days
            lines << measurementLine(t, 3.3 + 0.8 * std::exp(-t / 40.0) + noise(random), Russian);
            if (i == 5000)
                lines << QStringLiteral("заметка оператора");
        }
        lines << interruptionLine(QDateTime(QDate(2025, 7, 20), QTime(8, 0)), Russian);
        const ResultsDocument document = readResultsDocument(lines, Russian);
        QCOMPARE(document.measurements.size(), 100000);
        QCOMPARE(document.skippedLines, 1);

        SelfDischargeSeries series;
        series.setMeasurements(document.measurements);
        const ExponentialFit fit = fitExponential(series.sorted());
        QCOMPARE(fit.status, ExponentialFit::Status::Converged);
        QVERIFY(std::abs(fit.timeConstantDays / 40.0 - 1) < 0.01);
        const AnalysisFigures figures = computeFigures(series, fit, testContext(document), {2.0, 5.0});
        QVERIFY(figures.interrupted);
        QCOMPARE(figures.projection.outcome, Projection::Outcome::At);
        QCOMPARE(figures.projection.method, Projection::Method::Exponential);
        // The curve falls by about 0.27 mV/day over the last 50 days on average.
        QVERIFY(
            figures.rateMillivoltsPerDay && *figures.rateMillivoltsPerDay > 0.2 && *figures.rateMillivoltsPerDay < 0.5);
        QCOMPARE(figures.verdict, Verdict::Pass);
        QVERIFY(elapsedText(figures, Russian).endsWith(QStringLiteral("(прерван)")));
    }

    void durations_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0 с");
        QTest::newRow("45 s") << 45 / 86400.0 << QStringLiteral("45 с");
        QTest::newRow("59.6 s") << 59.6 / 86400.0 << QStringLiteral("1 мин 00 с");
        QTest::newRow("12 min 5 s") << 725 / 86400.0 << QStringLiteral("12 мин 05 с");
        QTest::newRow("just under an hour") << 3599.7 / 86400.0 << QStringLiteral("1 ч 00 мин");
        QTest::newRow("5 h 7 min") << (5 * 60 + 7) / 1440.0 << QStringLiteral("5 ч 07 мин");
        QTest::newRow("just under a day") << 86399.0 / 86400.0 << QStringLiteral("1 сут 0 ч");
        QTest::newRow("3 days 4 h") << 3 + 4 / 24.0 << QStringLiteral("3 сут 4 ч");
        QTest::newRow("123 days") << 123.4 << QStringLiteral("123 сут");
        QTest::newRow("1234 days") << 1234.0
                                   << Russian.toString(1234).replace(QChar(0xA0), u' ') + QStringLiteral(" сут");
        QTest::newRow("200 years") << 73000.0 << QStringLiteral("более 100 лет");
        QTest::newRow("negative") << -1.0 << QStringLiteral("—");
        QTest::newRow("nan") << NaN << QStringLiteral("—");
    }
    void durations()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(durationText(days, Russian).replace(QChar(0xA0), u' '), text);
    }

    // The texts of one set of figures in the operator's locale; the report's lines
    // keep to the results files' code page.
    void texts()
    {
        AnalysisFigures figures = computeFigures(losing(3.0, 8.0, 0.001, 2), {}, endingAt(12.0), {2.0, 5.0});
        figures.rateMillivoltsPerDay = 3.04567;
        figures.rateStandardError = 0.0312;
        QCOMPARE(rateText(figures, Russian), QStringLiteral("3,046 ± 0,031 мВ/сут"));
        QCOMPARE(statusLineRateText(figures, Russian), QStringLiteral("3,046 мВ/сут"));
        QCOMPARE(rateText(figures, QLocale::c()), QStringLiteral("3.046 ± 0.031 мВ/сут"));
        figures.rateStandardError = 2.5;
        QCOMPARE(rateText(figures, Russian), QStringLiteral("3,0 ± 2,5 мВ/сут"));
        QCOMPARE(windowText(figures, Russian), QStringLiteral("2 сут 0 ч, 49 изм."));
        QCOMPARE(windowModeText({WindowMode::LastHours, 1.5}, Russian), QStringLiteral("последние 1,5 ч"));
        QCOMPARE(endVoltsText(figures, Russian), QStringLiteral("12,000 В"));
        QCOMPARE(verdictText(Verdict::Pass), QStringLiteral("ГОДЕН"));
        QCOMPARE(verdictText(Verdict::Warning), QStringLiteral("ВНИМАНИЕ"));
        QCOMPARE(verdictText(Verdict::Fail), QStringLiteral("БРАК"));
        QCOMPARE(verdictColour(Verdict::Pass), (Rgb{0, 128, 0}));
        QCOMPARE(verdictColour(Verdict::Fail), (Rgb{255, 0, 0}));
        QCOMPARE(verdictColour(Verdict::NoData), (Rgb{0, 0, 0}));

        const QStringList report = figuresReport(figures, Russian);
        QCOMPARE(report.size(), 14);
        QCOMPARE(report.last(), QStringLiteral("Вердикт: ВНИМАНИЕ"));
        for (const QString &line : report)
            QCOMPARE(textfile::fromWindows1251(textfile::toWindows1251(line)), line);

        const AnalysisFigures empty = computeFigures(SelfDischargeSeries(), {}, {}, {});
        QCOMPARE(startVoltsText(empty, Russian), QStringLiteral("—"));
        QCOMPARE(rateText(empty, Russian), QStringLiteral("недостаточно данных"));
        QCOMPARE(endVoltsText(empty, Russian), QStringLiteral("не задано"));
        QCOMPARE(projectionText(empty, Russian), QStringLiteral("—"));
        QVERIFY(statusLineRateText(empty, Russian).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SelfDischargeFiguresTest)
#include "tst_self_discharge_figures.moc"
