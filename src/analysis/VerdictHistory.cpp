#include "VerdictHistory.h"

#include <algorithm>
#include <cmath>

namespace {

// The expected final is told only this far ahead of the test so far; beyond, the
// narrowing seen says too little.
constexpr double LongestForecastShare = 20.0;
constexpr double LongestForecastDays = 3650.0;
// How the interval narrows with the test's span when the checks cannot tell yet: as
// a slope through noise, span^−1.5.
constexpr double DefaultNarrowing = 1.5;

double checkDays(qsizetype index)
{
    return double(index) * VerdictCheckHours / 24.0;
}

// The first grid index at or after `days`.
qsizetype firstIndexFrom(double days)
{
    return std::max<qsizetype>(1, qsizetype(std::ceil(days * 24.0 / VerdictCheckHours - 1e-9)));
}

bool limitsUsable(const RateLimits &limits)
{
    return std::isfinite(limits.pass) && std::isfinite(limits.warning) && limits.pass >= 0.0 && limits.warning >= 0.0 &&
        limits.pass <= limits.warning;
}

// No rate of the interval belongs to the band.
bool outsideBand(const RateBounds &bounds, Verdict band, const RateLimits &limits)
{
    const Verdict low = bandOf(bounds.low, limits);
    const Verdict high = bandOf(bounds.high, limits);
    switch (band) {
    case Verdict::Pass: return low != Verdict::Pass;
    case Verdict::Warning: return high == Verdict::Pass || low == Verdict::Fail;
    case Verdict::Fail: return high != Verdict::Fail;
    case Verdict::NoData: return false;
    }
    return false;
}

} // namespace

Verdict bandOf(double rateMillivoltsPerDay, const RateLimits &limits)
{
    if (!std::isfinite(rateMillivoltsPerDay) || !limitsUsable(limits))
        return Verdict::NoData;
    if (rateMillivoltsPerDay <= limits.pass + LimitToleranceMillivoltsPerDay)
        return Verdict::Pass;
    if (rateMillivoltsPerDay <= limits.warning + LimitToleranceMillivoltsPerDay)
        return Verdict::Warning;
    return Verdict::Fail;
}

Verdict bandInside(const RateBounds &bounds, const RateLimits &limits)
{
    const Verdict low = bandOf(bounds.low, limits);
    return low == bandOf(bounds.high, limits) ? low : Verdict::NoData;
}

VerdictCheck VerdictHistory::check(const FitSamples &samples, qsizetype index) const
{
    VerdictCheck check;
    check.days = checkDays(index);
    const RelaxationFit fit = fitRelaxation(samples, samples.countUpTo(check.days), m_rules.resolutionVolts);
    check.points = fit.points;
    if (!fit.usable())
        return check;
    check.usable = true;
    check.relaxationConsidered = fit.relaxationConsidered;
    check.dailyCycle = fit.dailyCycle;
    check.model = fit.model;
    check.rateMillivoltsPerDay = fit.rateMillivoltsPerDay();
    check.interval95 = fit.interval95;
    check.interval999 = fit.interval999;
    return check;
}

void VerdictHistory::update(const FitSamples &samples, const VerdictRules &rules)
{
    if (!m_started || !(rules == m_rules)) {
        *this = VerdictHistory();
        m_rules = rules;
        m_started = true;
    }
    if (samples.size() == 0)
        return;
    const double last = samples.lastDays();
    while (checkDays(m_nextIndex) <= last) {
        if (m_final) {
            // Final: only the latest check still matters, for a revision.
            const qsizetype latest = qsizetype(std::floor(last * 24.0 / VerdictCheckHours + 1e-9));
            const qsizetype index = checkDays(latest) <= last ? latest : latest - 1;
            m_checks.resize(*m_final + 1);
            m_checks.append(check(samples, index));
            m_nextIndex = index + 1;
            break;
        }
        m_checks.append(check(samples, m_nextIndex));
        ++m_nextIndex;
        const qsizetype at = m_checks.size() - 1;
        if (at < 1 || checkDays(m_nextIndex - 1) < m_rules.minimumTestDays - 1e-9)
            continue;
        const VerdictCheck &now = m_checks[at];
        const VerdictCheck &before = m_checks[at - 1];
        // Only an interval that allows for both a relaxation and the daily swing may
        // make a verdict final.
        const auto complete = [](const VerdictCheck &c) { return c.usable && c.relaxationConsidered && c.dailyCycle; };
        if (!complete(now) || !complete(before))
            continue;
        const Verdict band = bandInside(now.interval999, m_rules.limits);
        if (band != Verdict::NoData && band == bandInside(before.interval999, m_rules.limits))
            m_final = at;
    }
}

VerdictState VerdictHistory::state(const RelaxationFit &current) const
{
    VerdictState state;
    if (!limitsUsable(m_rules.limits))
        return state;
    if (m_final) {
        const VerdictCheck &final = m_checks[*m_final];
        state.stage = VerdictState::Stage::Final;
        state.band = bandInside(final.interval999, m_rules.limits);
        state.finalAtDays = final.days;
        if (m_checks.size() > *m_final + 1) {
            const VerdictCheck &latest = m_checks.constLast();
            // The data contradict the band: the whole 95 % interval has left it.
            const bool left = outsideBand(latest.interval95, state.band, m_rules.limits);
            if (latest.usable && left) {
                state.revision = true;
                state.revisionAtDays = latest.days;
            }
        }
        return state;
    }
    // Provisional: the band the latest check leans to. The checks' grid, not every new
    // measurement, moves it, so a rate near a limit does not make it flicker.
    if (m_checks.isEmpty() || !m_checks.constLast().usable || !current.usable())
        return state;
    const VerdictCheck &latest = m_checks.constLast();
    state.stage = VerdictState::Stage::Provisional;
    state.band = bandOf(latest.rateMillivoltsPerDay, m_rules.limits);
    state.checkedAtDays = latest.days;

    // When it may become final: the latest check's interval against the room its band
    // leaves, narrowing as it did from the check at half the span.
    const double first = current.firstDays;
    const double span = latest.days - first;
    const Verdict band = state.band;
    const double k = latest.rateMillivoltsPerDay;
    const double lowLimit = band == Verdict::Pass ? -HUGE_VAL
        : band == Verdict::Warning                ? m_rules.limits.pass
                                                  : m_rules.limits.warning;
    const double highLimit = band == Verdict::Pass ? m_rules.limits.pass
        : band == Verdict::Warning                 ? m_rules.limits.warning
                                                   : HUGE_VAL;
    double shrink = 0.0;
    if (std::isfinite(lowLimit)) {
        const double room = k - lowLimit - LimitToleranceMillivoltsPerDay;
        if (!(room > 0.0))
            return state;
        shrink = std::max(shrink, (k - latest.interval999.low) / room);
    }
    if (std::isfinite(highLimit)) {
        const double room = highLimit + LimitToleranceMillivoltsPerDay - k;
        if (!(room > 0.0))
            return state;
        shrink = std::max(shrink, (latest.interval999.high - k) / room);
    }
    double narrowing = DefaultNarrowing;
    const VerdictCheck *half = nullptr;
    for (const VerdictCheck &c : m_checks) {
        if (c.usable && c.days - first <= span / 2.0 && c.days - first > 0.0)
            half = &c;
    }
    if (half && latest.interval999.halfWidth() > 0.0 && half->interval999.halfWidth() > 0.0) {
        const double measured = std::log(half->interval999.halfWidth() / latest.interval999.halfWidth()) /
            std::log(span / (half->days - first));
        if (std::isfinite(measured))
            narrowing = std::clamp(measured, 0.5, 4.0);
    }
    const double reached = shrink <= 1.0 ? latest.days : first + span * std::pow(shrink, 1.0 / narrowing);
    if (!std::isfinite(reached) || reached - first > LongestForecastShare * span ||
        reached - first > LongestForecastDays)
        return state;
    // Two checks inside the band, the second not before the minimum test time.
    const qsizetype second =
        std::max(firstIndexFrom(reached) + 1, firstIndexFrom(std::max(m_rules.minimumTestDays, latest.days + 1e-9)));
    state.expectedFinalDays = checkDays(second);
    return state;
}

VerdictHistory verdictHistory(const FitSamples &samples, const VerdictRules &rules)
{
    VerdictHistory history;
    history.update(samples, rules);
    return history;
}
