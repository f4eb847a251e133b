// The verdict judged against cells whose truth is known: synthetic cells over the grid
// the lab's cells span (sim/SyntheticCell), each followed check by check as a station
// follows its test, with fixed seeds. Prints the share of wrong final verdicts, the
// test time to a final verdict, the coverage of the 95 % interval of k, the changes of
// a verdict after it was final and the revisions, and what the fit costs on long logs.
//
// Options: --smoke (a short run for the test suite), --cells N (default 500),
// --days D (how long each cell is followed, default 14), --resolution V (of the logged
// value, default 0.001 V: the results file's 3 decimals; 0: full precision), --seed S
// (the set of cells and their noise, default 2024; another set checks that a change
// was not fitted to this one).
#include "analysis/RelaxationFit.h"
#include "analysis/VerdictHistory.h"

#include "SyntheticCell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double CoverageDays[] = {1, 2, 3, 5, 7, 10, 14};
constexpr int CoverageCount = int(std::size(CoverageDays));

struct CellOutcome {
    bool final = false;
    double finalAtDays = 0.0;
    bool wrong = false;
    int changesAfterFinal = 0;
    int revisions = 0; // checks after final that began a revision
    std::array<int, CoverageCount> covered{};
    std::array<int, CoverageCount> counted{};
    double trueRate = 0.0;
    Verdict finalBand = Verdict::NoData;
};

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One cell followed as a station follows it: at each check of the grid the history is
// brought up to the measurements so far, and the verdict is what the page would show.
CellOutcome follow(const SyntheticCell &cell, double days, double resolution, quint64 seed, const VerdictRules &rules)
{
    CellOutcome outcome;
    outcome.trueRate = cell.rateMillivoltsPerDay;
    const Verdict truth = bandOf(cell.rateMillivoltsPerDay, rules.limits);
    const QList<Measurement> all = cell.measure(days, resolution, seed);
    VerdictHistory history;
    VerdictState previous;
    bool wasRevision = false;
    int coverageNext = 0;
    for (qsizetype index = 1; double(index) * VerdictCheckHours / 24.0 <= days + 1e-9; ++index) {
        const double at = double(index) * VerdictCheckHours / 24.0;
        // The check is made once a measurement at or past its time is in.
        auto end =
            std::lower_bound(all.cbegin(), all.cend(), at, [](const Measurement &m, double t) { return m.days < t; });
        if (end == all.cend())
            break;
        ++end;
        const std::span<const Measurement> sofar(all.constData(), std::size_t(end - all.cbegin()));
        const FitSamples samples(sofar, rules.settlingDays);
        history.update(samples, rules);
        // The figures of every measurement so far are the check's own at a check's time.
        RelaxationFit current;
        if (!history.checks().isEmpty() && history.checks().constLast().days == at) {
            const VerdictCheck &c = history.checks().constLast();
            current.status = c.usable ? RelaxationFit::Status::Fitted : RelaxationFit::Status::TooFewPoints;
            current.trend.rateMillivoltsPerDay = c.rateMillivoltsPerDay;
            current.firstDays = samples.firstDays();
            current.interval95 = c.interval95;
            while (coverageNext < CoverageCount && CoverageDays[coverageNext] < at - 1e-9)
                ++coverageNext;
            if (c.usable && coverageNext < CoverageCount && std::abs(CoverageDays[coverageNext] - at) < 1e-9) {
                ++outcome.counted[std::size_t(coverageNext)];
                if (c.interval95.low <= cell.rateMillivoltsPerDay && cell.rateMillivoltsPerDay <= c.interval95.high)
                    ++outcome.covered[std::size_t(coverageNext)];
            }
        }
        const VerdictState state = history.state(current);
        if (state.final()) {
            if (!outcome.final) {
                outcome.final = true;
                outcome.finalAtDays = state.finalAtDays;
                outcome.finalBand = state.band;
                outcome.wrong = state.band != truth;
            } else if (state.band != previous.band || state.stage != previous.stage) {
                ++outcome.changesAfterFinal;
            }
            if (state.revision && !wasRevision)
                ++outcome.revisions;
            wasRevision = state.revision;
        }
        previous = state;
    }
    return outcome;
}

QList<Measurement> longLog(qsizetype count)
{
    SyntheticCell cell;
    cell.periodMinutes = 1.0;
    cell.rateMillivoltsPerDay = 3.0;
    cell.relaxationMillivolts = 20.0;
    cell.timeConstantDays = 2.0;
    return cell.measure(double(count) / 1440.0, 0.001, 3);
}

void fitCost(qsizetype count, int rounds)
{
    const QList<Measurement> log = longLog(count);
    double prepared = 0.0;
    std::vector<double> wall, cpu;
    RelaxationFit fit;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        const FitSamples samples(std::span<const Measurement>(log.constData(), std::size_t(log.size())), 0.0);
        prepared = double(timer.nsecsElapsed()) / 1e6;
        fit = fitRelaxation(samples, samples.size(), 0.001);
        wall.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("fit of %lld measurements: median %.1f ms wall, %.1f ms CPU (of it %.1f ms preparing the "
                "samples); k = %.3f mV/day [%.3f, %.3f]\n",
        static_cast<long long>(count), wall[wall.size() / 2], cpu[cpu.size() / 2], prepared, fit.rateMillivoltsPerDay(),
        fit.interval95.low, fit.interval95.high);
}

double option(const QStringList &arguments, const QString &name, double fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toDouble() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool smoke = arguments.contains(QStringLiteral("--smoke"));
    const int cells = int(option(arguments, QStringLiteral("--cells"), smoke ? 8 : 500));
    const double days = option(arguments, QStringLiteral("--days"), smoke ? 7.0 : 14.0);
    const double resolution = option(arguments, QStringLiteral("--resolution"), 0.001);
    VerdictRules rules;
    rules.resolutionVolts = resolution;

    const auto seed = quint64(option(arguments, QStringLiteral("--seed"), 2024.0));
    std::mt19937_64 random(seed);
    // The default set keeps the noise seeds it always had.
    const quint64 noiseSeeds = seed == 2024 ? 1000 : seed * 100000;
    std::vector<SyntheticCell> drawn;
    for (int i = 0; i < cells; ++i)
        drawn.push_back(SyntheticCell::draw(random));
    std::vector<CellOutcome> outcomes(static_cast<std::size_t>(cells));
    std::atomic<int> next{0};
    QElapsedTimer timer;
    timer.start();
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, smoke ? 2u : 4u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < cells; i = next++)
                outcomes[std::size_t(i)] =
                    follow(drawn[std::size_t(i)], days, resolution, noiseSeeds + quint64(i), rules);
        });
    for (std::thread &worker : workers)
        worker.join();

    int finals = 0, wrong = 0, changes = 0, revised = 0, revisions = 0;
    std::vector<double> times;
    std::array<int, CoverageCount> covered{}, counted{};
    for (const CellOutcome &o : outcomes) {
        if (o.final) {
            ++finals;
            times.push_back(o.finalAtDays);
        }
        wrong += o.wrong;
        changes += o.changesAfterFinal;
        revised += o.revisions > 0;
        revisions += o.revisions;
        for (int d = 0; d < CoverageCount; ++d) {
            covered[std::size_t(d)] += o.covered[std::size_t(d)];
            counted[std::size_t(d)] += o.counted[std::size_t(d)];
        }
        if (o.wrong)
            std::printf(
                "wrong final: true k %.3f mV/day, final %d at %.2f d\n", o.trueRate, int(o.finalBand), o.finalAtDays);
    }
    std::sort(times.begin(), times.end());
    double sum = 0.0;
    for (double t : times)
        sum += t;
    const double censored = (sum + double(cells - finals) * days) / double(cells);
    std::printf("%d cells (seed %llu) followed for %.0f days (resolution %g V), %.1f s with %u threads\n", cells,
        static_cast<unsigned long long>(seed), days, resolution, double(timer.elapsed()) / 1000.0, threads);
    std::printf("final verdicts: %d of %d (%.1f %%); wrong: %d\n", finals, cells, 100.0 * finals / cells, wrong);
    if (!times.empty())
        std::printf("test time to final: mean %.2f d, median %.2f d, 90th percentile %.2f d; mean with the "
                    "unfinished counted at %.0f d: %.2f d\n",
            sum / double(times.size()), times[times.size() / 2], times[times.size() * 9 / 10], days, censored);
    std::printf("verdict changes after final: %d; revisions begun: %d in %d cells\n", changes, revisions, revised);
    int allCovered = 0, allCounted = 0;
    for (int d = 0; d < CoverageCount; ++d) {
        if (counted[std::size_t(d)] == 0)
            continue;
        std::printf("coverage of the 95 %% interval at %g d: %.1f %% of %d\n", CoverageDays[d],
            100.0 * covered[std::size_t(d)] / counted[std::size_t(d)], counted[std::size_t(d)]);
        allCovered += covered[std::size_t(d)];
        allCounted += counted[std::size_t(d)];
    }
    if (allCounted > 0)
        std::printf("coverage of the 95 %% interval, all those checks: %.1f %% of %d\n",
            100.0 * allCovered / allCounted, allCounted);

    fitCost(100000, smoke ? 1 : 9);
    if (!smoke)
        fitCost(1000000, 3);
    return 0;
}
