#pragma once

#include "results/ResultsDocument.h"

#include <QtGlobal>

#include <array>
#include <optional>

// Values no measurement of the instrument can have: a log edited by hand, a damaged
// file, a value that overflowed. They are left out of every figure and counted with
// their reason, so one 1e308 V does not turn the page into "-inf".

// The top of the instrument's highest range ("370В"); a reading above it was never taken.
inline constexpr double HighestRangeVolts = 370.0;
// The instrument's clock counts 48 bits of 0.000128 s ticks from START.
inline constexpr double LongestClockDays = 281474976710656.0 * 0.000128 / 86400.0;

enum class BadValueReason {
    TimeNotANumber,
    VoltageNotANumber,
    TimeOutsideClock, // before START or past what the clock can count
    VoltageBelowZero,
    VoltageAboveRange,
};
inline constexpr int BadValueReasonCount = 5;

// Empty for a measurement the instrument could have taken.
std::optional<BadValueReason> badValueReason(const Measurement &measurement);

struct BadValues {
    qsizetype count = 0;
    std::array<qsizetype, BadValueReasonCount> byReason{};
    // The first one met and why, for the page to show.
    Measurement first;
    BadValueReason firstReason = BadValueReason::TimeNotANumber;

    void note(const Measurement &measurement, BadValueReason reason);
    friend bool operator==(const BadValues &, const BadValues &) = default;
};
