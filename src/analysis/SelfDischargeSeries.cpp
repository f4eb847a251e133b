#include "SelfDischargeSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// Points that left the sums since they were last summed afresh: past this (or past
// the window's own size) the sums are refilled around the window's new start, which
// bounds both the rounding that piles up and the distance to the reference.
constexpr qsizetype RefillAfterRemovals = 64;

// Compares times alone, so measurements at one time count as equal and the sort and searches can
// keep their arrival order.
bool earlier(const Measurement &a, const Measurement &b)
{
    return a.days < b.days;
}

} // namespace

SelfDischargeSeries::SelfDischargeSeries(const AnalysisWindow &window) : m_window(window)
{
    m_windowValid = windowProblem(m_window).isEmpty();
}

void SelfDischargeSeries::clear()
{
    m_points.clear();
    m_bad = {};
    ++m_generation;
    rebuildWindow();
}

void SelfDischargeSeries::setMeasurements(QList<Measurement> measurements)
{
    m_bad = {};
    measurements.removeIf([this](const Measurement &m) {
        const std::optional<BadValueReason> reason = badValueReason(m);
        if (reason)
            m_bad.note(m, *reason);
        return reason.has_value();
    });
    std::stable_sort(measurements.begin(), measurements.end(), earlier);
    m_points = std::move(measurements);
    ++m_generation;
    rebuildWindow();
}

bool SelfDischargeSeries::append(const Measurement &measurement)
{
    if (const std::optional<BadValueReason> reason = badValueReason(measurement)) {
        m_bad.note(measurement, *reason);
        return false;
    }
    if (!m_points.isEmpty() && measurement.days < m_points.constLast().days) {
        const auto place = std::upper_bound(m_points.cbegin(), m_points.cend(), measurement, earlier);
        m_points.insert(place - m_points.cbegin(), measurement);
        rebuildWindow();
        return true;
    }
    m_points.append(measurement);
    if (!m_windowValid) {
        m_begin = m_points.size();
        return true;
    }
    if (m_sums.count() == 0) {
        m_sums.rebase(measurement.days, measurement.volts);
        m_removedSinceRefill = 0;
    }
    m_sums.add(measurement.days, measurement.volts);
    advanceWindow();
    return true;
}

void SelfDischargeSeries::setWindow(const AnalysisWindow &window)
{
    if (window == m_window)
        return;
    m_window = window;
    m_windowValid = windowProblem(m_window).isEmpty();
    rebuildWindow();
}

double SelfDischargeSeries::windowStartDays() const
{
    // Needs at least one measurement: rebuildWindow() returns early on an empty list, and
    // advanceWindow() runs just after an append.
    const double first = m_points.constFirst().days;
    const double last = m_points.constLast().days;
    switch (m_window.mode) {
    case WindowMode::LastQuarter: return last - DefaultWindowShare * (last - first);
    // Times are in days, so the hours are converted: the last 36 hours of a test at day 10 start
    // at 10 - 1.5 = 8.5.
    case WindowMode::LastHours: return last - m_window.value / 24.0;
    case WindowMode::LastDays: return last - m_window.value;
    case WindowMode::FromDay: return m_window.value;
    }
    return first;
}

// The window's start may not pass this index: the default window keeps at least the
// last few measurements however short the elapsed time.
qsizetype SelfDischargeSeries::windowFloor() const
{
    if (m_window.mode == WindowMode::LastQuarter)
        return std::max<qsizetype>(0, m_points.size() - MinimumWindowPoints);
    return m_points.size();
}

void SelfDischargeSeries::rebuildWindow()
{
    if (!m_windowValid || m_points.isEmpty()) {
        m_begin = m_points.size();
        m_sums.rebase(0.0, 0.0);
        m_removedSinceRefill = 0;
        return;
    }
    const Measurement start{windowStartDays(), 0.0};
    // A measurement exactly at the start belongs to the window, as in advanceWindow(), which drops
    // only strictly earlier ones. Both paths must agree, or the rate would depend on how the
    // points arrived.
    m_begin = std::lower_bound(m_points.cbegin(), m_points.cend(), start, earlier) - m_points.cbegin();
    m_begin = std::min(m_begin, windowFloor());
    refillSums();
}

void SelfDischargeSeries::refillSums()
{
    if (m_begin < m_points.size())
        m_sums.rebase(m_points[m_begin].days, m_points[m_begin].volts);
    else
        m_sums.rebase(0.0, 0.0);
    for (qsizetype i = m_begin; i < m_points.size(); ++i)
        m_sums.add(m_points[i].days, m_points[i].volts);
    m_removedSinceRefill = 0;
}

// With measurements in time order every kind of window only moves forward, so each
// point leaves the sums at most once.
void SelfDischargeSeries::advanceWindow()
{
    const double start = windowStartDays();
    const qsizetype floor = windowFloor();
    while (m_begin < floor && m_points[m_begin].days < start) {
        m_sums.remove(m_points[m_begin].days, m_points[m_begin].volts);
        ++m_begin;
        ++m_removedSinceRefill;
    }
    // A refill costs one step per point in the window and waits for more removals than that, which
    // keeps appends cheap on average: a window of 10 points refills at the 65th removal, one of
    // 1000 at the 1001st.
    if (m_removedSinceRefill > std::max(RefillAfterRemovals, m_sums.count()))
        refillSums();
}

RateWindow SelfDischargeSeries::rateWindow() const
{
    RateWindow window;
    if (m_points.isEmpty())
        return window;
    if (!m_windowValid) {
        window.status = RateWindow::Status::InvalidWindow;
        return window;
    }
    const double elapsed = m_points.constLast().days - m_points.constFirst().days;
    // Only a remark for the display; the fit still runs on whatever points there are. 48 hours
    // against 1.5 elapsed days gives 2 > 1.5, so true.
    if (m_window.mode == WindowMode::LastHours)
        window.longerThanTest = m_window.value / 24.0 > elapsed;
    else if (m_window.mode == WindowMode::LastDays)
        window.longerThanTest = m_window.value > elapsed;
    window.points = m_points.size() - m_begin;
    // Must come before the reads below, since m_begin is then one past the last point.
    if (window.points == 0) {
        window.status = RateWindow::Status::StartsAfterLastMeasurement;
        return window;
    }
    window.firstDays = m_points[m_begin].days;
    window.lastDays = m_points.constLast().days;
    if (window.points < MinimumWindowPoints) {
        window.status = RateWindow::Status::TooFewPoints;
        return window;
    }
    // The points are sorted, so equal ends mean that all share one time and no slope exists.
    if (window.firstDays == window.lastDays || !m_sums.fit(window.line)) {
        window.status = RateWindow::Status::NoTimeSpan;
        return window;
    }
    window.status = RateWindow::Status::Fitted;
    return window;
}
