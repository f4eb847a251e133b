/*
 * Keeps the sums for a least-squares line as points come and go, and solves for the line on
 * request. The reference must be set before points are added, since each sum is relative to it.
 */
#include "LineFit.h"

#include <algorithm>
#include <cmath>

// Points held so far are dropped, not converted: the caller must add them again.
void RunningLineSums::rebase(double referenceDays, double referenceVolts)
{
    *this = RunningLineSums();
    m_referenceDays = referenceDays;
    m_referenceVolts = referenceVolts;
}

void RunningLineSums::add(double days, double volts)
{
    const double x = days - m_referenceDays;
    const double y = volts - m_referenceVolts;
    ++m_count;
    m_x += x;
    m_y += y;
    m_xx += x * x;
    m_xy += x * y;
    m_yy += y * y;
}

// Expects the exact values passed to add() since the last rebase(); nothing checks this. Rounding
// errors left by removals stay in the sums until the next rebase().
void RunningLineSums::remove(double days, double volts)
{
    const double x = days - m_referenceDays;
    const double y = volts - m_referenceVolts;
    --m_count;
    m_x -= x;
    m_y -= y;
    m_xx -= x * x;
    m_xy -= x * y;
    m_yy -= y * y;
}

bool RunningLineSums::fit(LineFit &result) const
{
    if (m_count < 2)
        return false;
    const double n = double(m_count);
    const double meanX = m_x / n;
    const double meanY = m_y / n;
    // Shifts the sums to the means: x = 0, 1, 2 has m_xx = 5, m_x = 3 and meanX = 1, which gives
    // sxx = 2.
    const double sxx = m_xx - m_x * meanX;
    const double sxy = m_xy - m_x * meanY;
    const double syy = m_yy - m_y * meanY;
    // Zero when all points share one time; rounding may even make it negative. `result` is left
    // untouched on failure.
    if (!(sxx > 0.0) || !std::isfinite(sxx))
        return false;
    result.points = m_count;
    result.slope = sxy / sxx;
    result.meanDays = m_referenceDays + meanX;
    result.meanVolts = m_referenceVolts + meanY;
    // Two points fix the line exactly and leave no degree of freedom to estimate scatter from.
    if (m_count < 3) {
        result.slopeStandardError = std::nan("");
        result.residualStandardDeviation = std::nan("");
        return true;
    }
    // Rounding can leave a perfect line's residual a hair below zero.
    const double residual = std::max(0.0, syy - result.slope * sxy);
    const double variance = residual / (n - 2.0);
    result.residualStandardDeviation = std::sqrt(variance);
    result.slopeStandardError = std::sqrt(variance / sxx);
    return true;
}
