#include "analysis/AnalysisTexts.h"
#include "analysis/FitCurve.h"
#include "analysis/SelfDischargeFigures.h"

#include "SyntheticCell.h"

#include "base/TextFile.h"
#include "results/ResultsLines.h"

#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(Verdict)
Q_DECLARE_METATYPE(Projection::Outcome)
Q_DECLARE_METATYPE(BadValueReason)

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// A fixed locale keeps decimal commas and date formats in the expected texts independent of the
// machine's own settings.
const QLocale Russian(QLocale::Russian);

SyntheticCell cell(double rate, double amplitude = 15.0, double tau = 0.8, double noise = 0.3)
{
    SyntheticCell c;
    c.rateMillivoltsPerDay = rate;
    c.relaxationMillivolts = amplitude;
    c.timeConstantDays = tau;
    c.noiseMillivolts = noise;
    c.periodMinutes = 20.0;
    return c;
}

// A log of `points` with an end voltage, started on 1 March 2025 at 9:00.
ResultsDocument documentOf(const QList<Measurement> &points, std::optional<double> endVoltage = 3.9)
{
    ResultsDocument document;
    document.endVoltage = endVoltage;
    document.started = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    document.measurements = points;
    return document;
}

AnalysisSettings limited(double pass = 2.0, double warning = 5.0)
{
    AnalysisSettings settings;
    settings.limits = {pass, warning};
    return settings;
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
        QTest::newRow("at it, as a fit computes it") << 5.000000000000778 << 2.0 << 5.0 << Verdict::Warning;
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

    // Eight days of a 3 mV/day cell: the rate is k, its interval holds the truth, the
    // verdict is final; limits that are no limits give no verdict and say why.
    void figuresAndVerdict()
    {
        const QList<Measurement> points = cell(3.0).measure(8.0, 0.001, 2);
        const AnalysisFigures figures = analyseLog(documentOf(points), limited());
        QCOMPARE(figures.measurements, points.size());
        QVERIFY(figures.computed);
        QCOMPARE(figures.startVolts, points.first().volts);
        QCOMPARE(figures.presentVolts, points.last().volts);
        QVERIFY(std::abs(figures.lossMillivolts - (figures.startVolts - figures.presentVolts) * 1000) < 1e-9);
        QVERIFY(figures.rateMillivoltsPerDay && figures.rateInterval && figures.rateStandardError);
        QVERIFY2(figures.rateInterval->low <= 3.0 && 3.0 <= figures.rateInterval->high, qPrintable(rateText(figures)));
        QVERIFY(
            std::abs(*figures.ratePercentPer30Days - *figures.rateMillivoltsPerDay * 3 / figures.startVolts) < 1e-9);
        QCOMPARE(figures.verdict, Verdict::Warning);
        QVERIFY(figures.verdictFinal);
        QVERIFY(figures.verdictState.finalAtDays >= 1.0 && figures.verdictState.finalAtDays <= 8.0);
        QVERIFY(figures.verdictProblem.isEmpty());

        // What a test's record keeps: the same measurements give it again, whenever.
        const AnalysisSummary summary = analysisSummary(figures, limited(), 0.001);
        QCOMPARE(summary.rules.limits, (RateLimits{2.0, 5.0}));
        QCOMPARE(summary.verdict, Verdict::Warning);
        QVERIFY(summary.final);
        QCOMPARE(summary.finalAtDays, figures.verdictState.finalAtDays);
        QCOMPARE(summary.rateInterval, figures.rateInterval);
        QCOMPARE(analysisSummary(analyseLog(documentOf(points), limited()), limited(), 0.001), summary);

        for (const RateLimits &bad : {RateLimits{5.0, 2.0}, RateLimits{NaN, 5.0}, RateLimits{2.0, Inf}}) {
            AnalysisSettings settings;
            settings.limits = bad;
            const AnalysisFigures refused = analyseLog(documentOf(points), settings);
            QCOMPARE(refused.verdict, Verdict::NoData);
            QVERIFY(!refused.verdictFinal);
            QCOMPARE(refused.verdictProblem, limitsProblem(bad));
            QCOMPARE(refused.rateMillivoltsPerDay, figures.rateMillivoltsPerDay);
        }
    }

    // One reading off by 20 mV, the latest, does not turn a verdict: the robust fit
    // leaves it out.
    void spikeDoesNotFlipTheVerdict_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("spike");
        QTest::addColumn<Verdict>("leaning");
        QTest::newRow("+20 mV on a 6 mV/day cell") << 6.0 << 20.0 << Verdict::Fail;
        QTest::newRow("-20 mV on a 1.5 mV/day cell") << 1.5 << -20.0 << Verdict::Pass;
    }
    void spikeDoesNotFlipTheVerdict()
    {
        QFETCH(double, rate);
        QFETCH(double, spike);
        QFETCH(Verdict, leaning);
        SyntheticCell c = cell(rate, 10.0, 0.5);
        for (double days : {1.0, 3.0}) {
            c.spikeAtDays = days;
            c.spikeMillivolts = spike;
            const AnalysisFigures figures = analyseLog(documentOf(c.measure(days, 0.001, 4)), limited());
            QCOMPARE(figures.verdict, leaning);
            QVERIFY(figures.fit.downWeighted >= 1);
        }
    }

    // Values no instrument takes are left out with their reason; the figures are those
    // of the others, never "-inf".
    void impossibleValuesLeftOut_data()
    {
        QTest::addColumn<Measurement>("bad");
        QTest::addColumn<BadValueReason>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("1e308 V") << Measurement{2.0, 1e308} << BadValueReason::VoltageAboveRange
                                 << QStringLiteral("1: U выше 370 В");
        QTest::newRow("1e12 V") << Measurement{2.0, 1e12} << BadValueReason::VoltageAboveRange
                                << QStringLiteral("1: U выше 370 В");
        QTest::newRow("-1 V") << Measurement{2.0, -1.0} << BadValueReason::VoltageBelowZero
                              << QStringLiteral("1: U ниже 0 В");
        QTest::newRow("1e308 d") << Measurement{1e308, 4.0} << BadValueReason::TimeOutsideClock
                                 << QStringLiteral("1: время вне счёта");
        QTest::newRow("before START") << Measurement{-0.5, 4.0} << BadValueReason::TimeOutsideClock
                                      << QStringLiteral("1: время вне счёта");
        QTest::newRow("inf V") << Measurement{2.0, Inf} << BadValueReason::VoltageNotANumber
                               << QStringLiteral("1: U не число");
        QTest::newRow("nan d") << Measurement{NaN, 4.0} << BadValueReason::TimeNotANumber
                               << QStringLiteral("1: время не число");
    }
    void impossibleValuesLeftOut()
    {
        QFETCH(Measurement, bad);
        QFETCH(BadValueReason, reason);
        QFETCH(QString, text);
        QList<Measurement> points = cell(1.0).measure(3.0, 0.001, 6);
        const AnalysisFigures clean = analyseLog(documentOf(points), limited());
        points.insert(points.size() / 2, bad);
        const AnalysisFigures figures = analyseLog(documentOf(points), limited());
        QCOMPARE(figures.badValues.count, 1);
        QCOMPARE(figures.badValues.firstReason, reason);
        QCOMPARE(badValuesText(figures, Russian), text);
        QCOMPARE(figures.measurements, clean.measurements);
        QCOMPARE(figures.rateMillivoltsPerDay, clean.rateMillivoltsPerDay);
        QCOMPARE(figures.lastDays, clean.lastDays);
        QCOMPARE(figures.verdict, Verdict::Pass);
        for (const QString &line : figuresReport(figures, Russian))
            QVERIFY2(!line.contains(QStringLiteral("inf")) && !line.contains(QStringLiteral("nan")), qPrintable(line));
        QCOMPARE(badValuesText(clean, Russian), QStringLiteral("нет"));
    }

    // A hole of more than three periods (the instrument's memory overflowed) is
    // counted and shown; shorter ones are not.
    void gapsAreCounted()
    {
        QList<Measurement> points = cell(2.0).measure(3.0, 0.001, 8);
        const AnalysisFigures whole = analyseLog(documentOf(points), limited());
        QCOMPARE(whole.gaps.count, 0);
        QCOMPARE(gapsText(whole, Russian), QStringLiteral("нет"));
        // 18 hours lost on day 1, and one measurement missing on day 2.
        points.removeIf(
            [](const Measurement &m) { return (m.days > 1.0 && m.days < 1.75) || std::abs(m.days - 2.0) < 0.005; });
        const AnalysisFigures holed = analyseLog(documentOf(points), limited());
        QCOMPARE(holed.gaps.count, 1);
        QVERIFY(std::abs(holed.gaps.longestDays - 0.75) < 1e-6);
        QCOMPARE(gapsText(holed, Russian), QStringLiteral("1, до 18 ч 00 мин"));
    }

    // Too little to judge: "нет данных" with the reason, never a verdict.
    void noVerdictWithoutARate_data()
    {
        QTest::addColumn<QList<Measurement>>("points");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no measurements") << QList<Measurement>() << QStringLiteral("Нет измерений");
        QTest::newRow("two") << QList<Measurement>{{0.1, 4.1}, {0.2, 4.0}}
                             << QStringLiteral("Недостаточно данных: 2 изм., нужно не меньше 3");
        QTest::newRow("zero-length test") << QList<Measurement>(6, {1.5, 4.1})
                                          << QStringLiteral("Недостаточно данных: все измерения в один момент времени");
    }
    void noVerdictWithoutARate()
    {
        QFETCH(QList<Measurement>, points);
        QFETCH(QString, problem);
        const AnalysisFigures figures = analyseLog(documentOf(points), limited());
        QCOMPARE(figures.verdict, Verdict::NoData);
        QCOMPARE(figures.verdictProblem, problem);
        QCOMPARE(verdictLineText(figures), QStringLiteral("нет данных (") + problem + u')');
        QVERIFY(!figures.rateMillivoltsPerDay);
        QVERIFY(!rateText(figures, Russian).contains(u'±'));
        QVERIFY(statusLineRateText(figures, Russian).isEmpty());
    }

    // A flat two hours of a 6 mV/day cell, logged to 1 mV: never "0,00 ± 0,00".
    void flatWindowIsNeverZero()
    {
        QList<Measurement> points;
        for (int i = 1; i <= 12; ++i)
            points.append({i * 10.0 / 1440.0, 4.123});
        const AnalysisFigures figures = analyseLog(documentOf(points), limited());
        QVERIFY(figures.rateStandardError && *figures.rateStandardError > 1.0);
        QVERIFY2(!rateText(figures, Russian).contains(QStringLiteral("± 0,0")), qPrintable(rateText(figures, Russian)));
        QVERIFY(!figures.verdictFinal);
        QVERIFY(statusLineRateText(figures, Russian).startsWith(u'≈'));
    }

    void projection_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<std::optional<double>>("endVoltage");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<Projection::Outcome>("outcome");
        QTest::newRow("100 mV/day to 3.6 V") << 100.0 << std::optional(3.6) << false << Projection::Outcome::At;
        QTest::newRow("rising") << -10.0 << std::optional(3.9) << false << Projection::Outcome::NeverReached;
        QTest::newRow("no end voltage") << 100.0 << std::optional<double>() << false
                                        << Projection::Outcome::NoEndVoltage;
        QTest::newRow("reached") << 100.0 << std::optional(4.0) << false << Projection::Outcome::Reached;
        QTest::newRow("stopped") << 100.0 << std::optional(3.6) << true << Projection::Outcome::TestEnded;
    }
    void projection()
    {
        QFETCH(double, rate);
        QFETCH(std::optional<double>, endVoltage);
        QFETCH(bool, interrupted);
        QFETCH(Projection::Outcome, outcome);
        SyntheticCell c = cell(rate, 0.0);
        c.dailySwingMillivolts = 0.0;
        c.startVolts = 4.1;
        ResultsDocument document = documentOf(c.measure(2.0, 0.001, 3), endVoltage);
        if (interrupted)
            document.interruptionText = QStringLiteral("Прервано пользователем: 03.03.2025 09:00:00");
        const AnalysisFigures figures = analyseLog(document, limited());
        QCOMPARE(figures.projection.outcome, outcome);
        QCOMPARE(figures.ended, interrupted);
        if (outcome != Projection::Outcome::At)
            return;
        // 4.1 V less 100 mV/day reaches 3.6 V on day 5, three days after the last.
        QVERIFY(std::abs(figures.projection.atDays - 5.0) < 0.02);
        const Projection &p = figures.projection;
        QVERIFY(p.earliestRemainingDays <= p.remainingDays && p.latestRemainingDays &&
            *p.latestRemainingDays >= p.remainingDays);
        QVERIFY(std::abs(p.earliestRemainingDays - 3.0) < 0.1 && std::abs(*p.latestRemainingDays - 3.0) < 0.1);
        QCOMPARE(projectionText(figures, Russian), QStringLiteral("через 3 сут 0 ч"));
        const QDateTime at = QDateTime(QDate(2025, 3, 1), QTime(9, 0)).addMSecs(qint64(p.atDays * 86400000.0 + 0.5));
        QCOMPARE(projectionDateText(figures, Russian), Russian.toString(at, QLocale::ShortFormat));

        // The chart's curve runs through the measurements and on to the end voltage.
        const FitCurve curve = sampleFitCurve(figures, 100.0, 50);
        QVERIFY(curve.fitted.size() >= 2);
        QCOMPARE(curve.fitted.first().x(), figures.fit.firstDays);
        QCOMPARE(curve.fitted.last().x(), figures.fit.lastDays);
        QVERIFY(std::abs(curve.projection.last().y() - 3.6) < 1e-6);
        QCOMPARE(sampleFitCurve(figures, 3.0, 50).projection.last().x(), 3.0);
    }

    // A whole results log of 100,000 lines, edited by hand and stopped: the log's
    // reader gives the measurements, the figures come from them.
    void longEditedLog()
    {
        QStringList lines = headerLines(QStringLiteral("Cell"), QStringLiteral("3,302"), QStringLiteral("1"),
            QStringLiteral("лет"), QDateTime(QDate(2025, 1, 1), QTime(8, 0)), Russian);
        SyntheticCell c = cell(0.3, 20.0, 2.0, 0.5);
        c.periodMinutes = 2.88; // 100,000 over 200 days
        const QList<Measurement> points = c.measure(200.0, 0.0, 9);
        for (qsizetype i = 0; i < points.size(); ++i) {
            lines << measurementLine(points[i].days, points[i].volts, Russian);
            if (i == 5000)
                lines << QStringLiteral("заметка оператора");
        }
        lines << interruptionLine(QDateTime(QDate(2025, 7, 20), QTime(8, 0)), Russian);
        const ResultsDocument document = readResultsDocument(lines, Russian);
        QCOMPARE(document.measurements.size(), points.size());
        QCOMPARE(document.skippedLines, 1);
        const AnalysisFigures figures = analyseLog(document, limited());
        QVERIFY(figures.interrupted && figures.ended);
        QCOMPARE(figures.projection.outcome, Projection::Outcome::TestEnded);
        QCOMPARE(figures.fit.model, RelaxationFit::Model::Relaxation);
        QVERIFY2(figures.rateInterval->low <= 0.3 && 0.3 <= figures.rateInterval->high, qPrintable(rateText(figures)));
        QVERIFY(figures.rateInterval->halfWidth() < 0.05);
        QCOMPARE(figures.verdict, Verdict::Pass);
        QVERIFY(figures.verdictFinal);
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
        QTest::newRow("1234 days") << 1234.0 << QStringLiteral("1234 сут");
        QTest::newRow("200 years") << 73000.0 << QStringLiteral("более 100 лет");
        QTest::newRow("negative") << -1.0 << QStringLiteral("—");
        QTest::newRow("nan") << NaN << QStringLiteral("—");
    }
    void durations()
    {
        QFETCH(double, days);
        QFETCH(QString, text);
        QCOMPARE(durationText(days, Russian), text);
    }

    // The texts of one set of figures in the operator's locale; the report's lines
    // keep to the results files' code page; the journal's are Russian with a decimal
    // comma whatever the locale.
    void texts()
    {
        AnalysisFigures figures = analyseLog(documentOf(cell(3.0).measure(8.0, 0.001, 2)), limited());
        figures.rateMillivoltsPerDay = 3.04567;
        figures.rateInterval = RateBounds{2.98567, 3.10567};
        QCOMPARE(rateText(figures, Russian), QStringLiteral("3,046 ± 0,060 мВ/сут"));
        QCOMPARE(rateText(figures, QLocale::c()), QStringLiteral("3.046 ± 0.060 мВ/сут"));
        QCOMPARE(rateIntervalText(figures, Russian), QStringLiteral("2,986 … 3,106 мВ/сут"));
        QCOMPARE(statusLineRateText(figures, Russian), QStringLiteral("3,046 мВ/сут"));
        figures.rateInterval = RateBounds{2.5, 4.0};
        QCOMPARE(rateText(figures, Russian), QStringLiteral("3,05 +0,95 -0,55 мВ/сут"));
        // Nought has no sign, however small the negative rate behind it.
        figures.rateMillivoltsPerDay = -0.04;
        figures.rateInterval = RateBounds{-9.0, 9.0};
        QVERIFY2(statusLineRateText(figures, Russian).endsWith(QStringLiteral("0 мВ/сут")) &&
                !statusLineRateText(figures, Russian).contains(u'-'),
            qPrintable(statusLineRateText(figures, Russian)));
        figures.rateMillivoltsPerDay = 3.04567;
        figures.rateInterval = RateBounds{2.5, 4.0};
        QCOMPARE(verdictLineText(figures), QStringLiteral("окончательно: ВНИМАНИЕ"));
        QVERIFY(verdictStateText(figures, Russian).startsWith(QStringLiteral("окончательно с ")));
        QVERIFY(expectedFinalText(figures, Russian).isEmpty());
        QCOMPARE(journalVerdictText(figures),
            QStringLiteral("вердикт: окончательно ВНИМАНИЕ; скорость саморазряда 3,05 +0,95 -0,55 мВ/сут"));
        QVERIFY(journalFinalText(figures).startsWith(QStringLiteral("вердикт окончательный: ВНИМАНИЕ на ")));
        figures.verdictFinal = false;
        figures.verdictState.stage = VerdictState::Stage::Provisional;
        figures.verdictState.expectedFinalDays = 10.5;
        QCOMPARE(verdictLineText(figures), QStringLiteral("предварительно: ВНИМАНИЕ"));
        QVERIFY(statusLineRateText(figures, Russian).startsWith(u'≈'));
        QCOMPARE(expectedFinalText(figures, Russian), QStringLiteral("к 10 сут 12 ч теста (через 2 сут 12 ч)"));
        QCOMPARE(verdictText(Verdict::Pass), QStringLiteral("ГОДЕН"));
        QCOMPARE(verdictText(Verdict::Fail), QStringLiteral("БРАК"));
        QCOMPARE(verdictColour(Verdict::Pass), (Rgb{0, 128, 0}));
        QCOMPARE(verdictColour(Verdict::Warning), (Rgb{128, 128, 0}));
        QCOMPARE(verdictColour(Verdict::Fail), (Rgb{255, 0, 0}));
        QCOMPARE(verdictColour(Verdict::NoData), (Rgb{0, 0, 0}));
        QCOMPARE(windowModeText({WindowMode::LastHours, 1.5}, Russian), QStringLiteral("последние 1,5 ч"));
        QCOMPARE(endVoltsText(figures, Russian), QStringLiteral("3,900 В"));

        const QStringList report = figuresReport(figures, Russian);
        QCOMPARE(report.last(), QStringLiteral("Окончательный ожидается: к 10 сут 12 ч теста (через 2 сут 12 ч)"));
        for (const QString &line : report)
            QCOMPARE(textfile::fromWindows1251(textfile::toWindows1251(line)), line);

        const AnalysisFigures empty = analyseLog(ResultsDocument(), AnalysisSettings());
        QCOMPARE(startVoltsText(empty, Russian), QStringLiteral("—"));
        QCOMPARE(rateText(empty, Russian), QStringLiteral("недостаточно данных"));
        QCOMPARE(endVoltsText(empty, Russian), QStringLiteral("не задано"));
        QCOMPARE(projectionText(empty, Russian), QStringLiteral("—"));
    }
};

QTEST_GUILESS_MAIN(SelfDischargeFiguresTest)
#include "tst_self_discharge_figures.moc"
