#include "TaskParameters.h"

#include "link/Conversions.h"
#include "link/StationState.h"

#include <cmath>
#include <limits>

namespace task {

namespace {

// Rounds to single precision; beyond its range gives infinity rather than an
// undefined conversion, so the range checks reject it.
float toSingle(double value)
{
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return float(value);
}

} // namespace

std::optional<double> parseNumber(const QString &text, const QLocale &locale)
{
    QLocale strict = locale;
    strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Coefficient checkCoefficient(const QString &text, const QLocale &locale)
{
    Coefficient result;
    if (const auto number = parseNumber(text, locale))
        result.value = toSingle(*number);
    result.valid = result.value >= CoefficientMin && result.value <= CoefficientMax;
    return result;
}

void applyRange(StationState &state, int rangeIndex)
{
    state.rangeUsesDiv5 = rangeIndex == 1;
    state.rangeUsesDiv25 = rangeIndex == 2;
    state.rangeUsesDiv125 = rangeIndex == 3;
}

bool applyEndVoltage(StationState &state, const QString &text, const QLocale &locale)
{
    const double volts = parseNumber(text, locale).value_or(0.0);
    double code = voltsToCode(state, toSingle(volts));
    const bool valid = code >= EndCodeMin && code <= EndCodeMax;
    if (!valid)
        code = 0.0;
    state.endCodeToSend = quint16(code);
    return valid;
}

bool applyEndTime(StationState &state, const QString &text, int unitIndex, const QLocale &locale)
{
    double value = parseNumber(text, locale).value_or(0.0);
    const bool unitChosen = unitIndex >= 0 && unitIndex < int(EndTimeUnits.size());
    bool valid = true;
    if (unitChosen) {
        const EndTimeUnit &unit = EndTimeUnits[std::size_t(unitIndex)];
        valid = value >= unit.smallest && value <= unit.largest;
        if (!valid)
            value = 0.0;
        // Extended precision as the instrument's tick arithmetic expects; below 2^47, so it fits.
        const long double ticks =
            (long double)units::TicksPerSecond * (long double)value * (long double)unit.secondsPerUnit;
        state.endTimeTicksToSend = qint64(ticks);
    }
    if (value == 0.0)
        state.endTimeTicksToSend = 0;
    return valid;
}

} // namespace task
