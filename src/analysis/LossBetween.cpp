#include "LossBetween.h"

#include <cmath>
#include <utility>

LossBetween lossBetween(const Measurement &a, const Measurement &b)
{
    const auto &[earlier, later] = b.days < a.days ? std::pair(b, a) : std::pair(a, b);
    LossBetween loss;
    loss.days = later.days - earlier.days;
    loss.lossMillivolts = (earlier.volts - later.volts) * 1000.0;
    const double rate = loss.lossMillivolts / loss.days;
    if (loss.days > 0 && std::isfinite(rate))
        loss.rateMillivoltsPerDay = rate;
    return loss;
}
