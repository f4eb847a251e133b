// Figures of the self-discharge analysis by log length: what one new measurement
// costs (the series' running sums, the figures and their texts), what loading a
// whole log and an out-of-order measurement cost, and what the worker's analysis
// costs (the model's fit, the verdict's checks from scratch, the holes).
//
// Options: --smoke (a short run for the test suite).
#include "analysis/AnalysisTexts.h"
#include "analysis/SelfDischargeFigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

namespace {

// The simulator's cell read once a minute: 12.6 V towards 10.5 V, τ ten days, 2 mV noise.
QList<Measurement> simulatedLog(int count)
{
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 0.002);
    QList<Measurement> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double days = i * 60.0 / 86400.0;
        points.append({days, 10.5 + 2.1 * std::exp(-days / 10.0) + noise(random)});
    }
    return points;
}

// The machine is shared: the thread's CPU time beside the wall clock shows what the
// work itself costs when others hold the cores.
double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// The last `appended` measurements of a log of `lines` arrive one by one; each is
// followed by the figures and all their texts, as the page and the status line need.
void newMeasurement(int lines, int appended, const AnalysisResult &result)
{
    const QList<Measurement> log = simulatedLog(lines);
    TestContext context;
    context.endVoltage = 10.8;
    context.started = QDateTime(QDate(2025, 3, 1), QTime(9, 0));
    const AnalysisSettings settings;
    for (const AnalysisWindow &window : {AnalysisWindow{}, AnalysisWindow{WindowMode::LastHours, 6}}) {
        SelfDischargeSeries series(window);
        series.setMeasurements(log.first(lines - appended));
        std::vector<double> appendMs, figuresMs, textsMs, totalMs, totalCpuMs;
        qsizetype characters = 0;
        for (int i = lines - appended; i < lines; ++i) {
            const double cpuStart = cpuMs();
            QElapsedTimer timer;
            timer.start();
            series.append(log[i]);
            const qint64 afterAppend = timer.nsecsElapsed();
            const AnalysisFigures figures = computeFigures(series, result, context, settings);
            const qint64 afterFigures = timer.nsecsElapsed();
            characters += figuresReport(figures).join(u'\n').size() + statusLineRateText(figures).size();
            const qint64 afterTexts = timer.nsecsElapsed();
            appendMs.push_back(afterAppend / 1e6);
            figuresMs.push_back((afterFigures - afterAppend) / 1e6);
            textsMs.push_back((afterTexts - afterFigures) / 1e6);
            totalMs.push_back(afterTexts / 1e6);
            totalCpuMs.push_back(cpuMs() - cpuStart);
        }
        std::printf("new measurement, %6d lines, %-11s %7.4f ms median, %7.4f ms p99, CPU %7.4f ms  (append %.4f, "
                    "figures %.4f, texts %.4f; %lld chars)\n",
            lines, window.mode == WindowMode::LastQuarter ? "last 25 %:" : "last 6 h:", median(totalMs),
            percentile99(totalMs), median(totalCpuMs), median(appendMs), median(figuresMs), median(textsMs),
            (long long)characters);
    }
}

// Loading a whole log (sorting, the window's sums), one measurement out of time order,
// and the worker's analysis of every measurement: the fit alone, then with the verdict's
// checks computed from the start (what a loaded log costs once) and brought up by one
// check (what a live test costs every four hours of its time).
AnalysisResult wholeLog(int lines, int fits)
{
    const QList<Measurement> log = simulatedLog(lines);
    QElapsedTimer timer;
    timer.start();
    SelfDischargeSeries series;
    series.setMeasurements(log);
    const double loadMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    series.append({log[lines / 2].days + 1e-6, log[lines / 2].volts});
    const double backwardsMs = timer.nsecsElapsed() / 1e6;

    const VerdictRules rules = verdictRules(AnalysisSettings(), TestContext::FileResolutionVolts);
    std::vector<double> fitMs, fitCpuMs;
    RelaxationFit fit;
    const FitSamples samples(
        std::span<const Measurement>(series.sorted().constData(), std::size_t(series.size())), 0.0);
    for (int i = 0; i < fits; ++i) {
        const double cpuStart = cpuMs();
        timer.restart();
        fit = fitRelaxation(samples, samples.size(), rules.resolutionVolts);
        fitMs.push_back(timer.nsecsElapsed() / 1e6);
        fitCpuMs.push_back(cpuMs() - cpuStart);
    }
    timer.restart();
    const QList<Measurement> all = series.sorted();
    const AnalysisResult result = analyseMeasurements(all, rules);
    const double historyMs = timer.nsecsElapsed() / 1e6;
    // One more check's worth of measurements, the history going on from the last result.
    QList<Measurement> grown = all;
    const double step = all.size() > 1 ? (all.constLast().days - all.constFirst().days) / double(all.size() - 1) : 0.0;
    for (double t = all.constLast().days + step; t <= all.constLast().days + VerdictCheckDays + step; t += step)
        grown.append({t, all.constLast().volts});
    timer.restart();
    const AnalysisResult next = analyseMeasurements(grown, rules, result.history);
    const double nextMs = timer.nsecsElapsed() / 1e6;
    std::printf("whole log,       %6d lines: load %.2f ms, a measurement back in time %.3f ms, fit %.1f ms, CPU "
                "%.1f ms (median of %d; k %.3f mV/day, tau %.2f days); with %lld checks from the start %.0f ms, "
                "one check on %.1f ms\n",
        lines, loadMs, backwardsMs, median(fitMs), median(fitCpuMs), fits, fit.rateMillivoltsPerDay(),
        fit.trend.timeConstantDays, (long long)result.history.checks().size(), historyMs, nextMs);
    Q_UNUSED(next);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    std::printf("bench_analysis (one core%s)\n", smoke ? "; smoke run" : "");
    for (int lines : {1000, 10000, 100000}) {
        const AnalysisResult result = wholeLog(lines, smoke ? 1 : 7);
        newMeasurement(lines, smoke ? 100 : std::min(lines / 2, 5000), result);
    }
    return 0;
}
