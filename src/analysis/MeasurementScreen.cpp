#include "MeasurementScreen.h"

#include <cmath>

std::optional<BadValueReason> badValueReason(const Measurement &measurement)
{
    if (!std::isfinite(measurement.days))
        return BadValueReason::TimeNotANumber;
    if (!std::isfinite(measurement.volts))
        return BadValueReason::VoltageNotANumber;
    if (measurement.days < 0.0 || measurement.days > LongestClockDays)
        return BadValueReason::TimeOutsideClock;
    if (measurement.volts < 0.0)
        return BadValueReason::VoltageBelowZero;
    if (measurement.volts > HighestRangeVolts)
        return BadValueReason::VoltageAboveRange;
    return std::nullopt;
}

void BadValues::note(const Measurement &measurement, BadValueReason reason)
{
    if (count == 0) {
        first = measurement;
        firstReason = reason;
    }
    ++count;
    ++byReason[std::size_t(reason)];
}
