/*
 * Puts two measurements in time order, takes their voltage difference, and adds the rate from a
 * line through the sums the caller supplies.
 */
#include "LossBetween.h"

#include <cmath>
#include <utility>

LossBetween lossBetween(const Measurement &a, const Measurement &b, const RunningLineSums &between)
{
    // The pairs hold copies. At equal times a counts as the earlier, which then decides the sign
    // of the loss.
    const auto &[earlier, later] = b.days < a.days ? std::pair(b, a) : std::pair(a, b);
    LossBetween loss;
    loss.days = later.days - earlier.days;
    loss.lossMillivolts = (earlier.volts - later.volts) * 1000.0;
    LineFit line;
    if (between.fit(line)) {
        const double rate = lossRateMillivoltsPerDay(line);
        if (std::isfinite(rate)) {
            loss.rateMillivoltsPerDay = rate;
            loss.fittedPoints = line.points;
        }
    }
    return loss;
}
