#pragma once

struct StationState;

// Instrument units: clock ticks of 0.000128 s, voltages as ADC codes scaled by a
// coefficient in ADC units per volt for the divider in use.
namespace units {
constexpr double TickSeconds = 0.000128;
constexpr double TicksPerSecond = 7812.5;
constexpr long double DaysPerSecond = 1.0L / 86400.0L;
constexpr double SecondsPerDay = 86400.0;
constexpr double OperatingHoursPerCount = 0.03728250222;
constexpr float RingAveragingFactor = 0.03125f;
constexpr double MillisecondsPerSecond = 1000.0;
} // namespace units

// By the dividers the instrument reports switched in (1:5 before 1:25 before 1:125);
// a coefficient of 0 or less gives 0 volts.
long double codeToVolts(const StationState &state, unsigned short code);

// The voltage range the operator selected, by the divider it switches in: none (3 V),
// 1:5 (15 V), 1:25 (75 V) or 1:125 (370 V).
struct RangeFlags {
    bool div5 = false;
    bool div25 = false;
    bool div125 = false;
};

// By the instrument's present coefficient of the range's divider; unrounded and
// unguarded, the caller judges it. The product of two single-precision numbers is
// exact in double precision.
double voltsToCode(const StationState &state, const RangeFlags &range, float volts);
