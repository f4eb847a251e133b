#include "TaskValues.h"

#include "link/ControlFrame.h"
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

struct CoefficientSlot {
    float StationState::*toSend;
    StationState::Flag StationState::*request;
    Request raise;
};
constexpr CoefficientSlot CoefficientSlots[4] = {
    {&StationState::coefficientToSendNoDivider, &StationState::requestCoefficientNoDivider,
        Request::CoefficientNoDivider},
    {&StationState::coefficientToSendDiv5, &StationState::requestCoefficientDiv5, Request::CoefficientDiv5},
    {&StationState::coefficientToSendDiv25, &StationState::requestCoefficientDiv25, Request::CoefficientDiv25},
    {&StationState::coefficientToSendDiv125, &StationState::requestCoefficientDiv125, Request::CoefficientDiv125},
};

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

RangeFlags rangeFlags(int rangeIndex)
{
    return {rangeIndex == 1, rangeIndex == 2, rangeIndex == 3};
}

EndCode endVoltageCode(const StationState &state, int rangeIndex, const QString &text, const QLocale &locale)
{
    const double volts = parseNumber(text, locale).value_or(0.0);
    const double code = voltsToCode(state, rangeFlags(rangeIndex), toSingle(volts));
    const bool valid = code >= EndCodeMin && code <= EndCodeMax;
    return {valid, valid ? quint16(code) : quint16(0)};
}

EndTicks endTimeTicks(const QString &text, int unitIndex, const QLocale &locale)
{
    double value = parseNumber(text, locale).value_or(0.0);
    EndTicks result;
    if (unitIndex >= 0 && unitIndex < int(EndTimeUnits.size())) {
        const EndTimeUnit &unit = EndTimeUnits[std::size_t(unitIndex)];
        result.valid = value >= unit.smallest && value <= unit.largest;
        if (!result.valid)
            value = 0.0;
        // Extended precision as the instrument's tick arithmetic expects; below 2^47, so it fits.
        const long double ticks =
            (long double)units::TicksPerSecond * (long double)value * (long double)unit.secondsPerUnit;
        result.ticks = qint64(ticks);
    }
    if (value == 0.0)
        result.ticks = 0;
    return result;
}

void applyTaskValues(StationState &state, const OperatorTask &task, bool copyCoefficients, const QLocale &locale)
{
    const RangeFlags range = rangeFlags(task.rangeIndex);
    state.rangeUsesDiv5 = range.div5;
    state.rangeUsesDiv25 = range.div25;
    state.rangeUsesDiv125 = range.div125;
    state.endCodeToSend = endVoltageCode(state, task.rangeIndex, task.endVoltage, locale).code;
    if (const std::optional<qint64> ticks = endTimeTicks(task.endTime, task.endTimeUnit, locale).ticks)
        state.endTimeTicksToSend = *ticks;
    if (!copyCoefficients)
        return;
    for (std::size_t i = 0; i < task.coefficients.size(); ++i) {
        const CoefficientSlot &slot = CoefficientSlots[i];
        if (state.*slot.request)
            continue;
        if (const Coefficient coefficient = checkCoefficient(task.coefficients[i], locale); coefficient.valid)
            state.*slot.toSend = coefficient.value;
    }
}

bool setCoefficient(StationState &state, int divider, const QString &text, const QLocale &locale)
{
    if (divider < 0 || divider >= int(std::size(CoefficientSlots)))
        return false;
    const Coefficient coefficient = checkCoefficient(text, locale);
    if (!coefficient.valid)
        return false;
    const CoefficientSlot &slot = CoefficientSlots[std::size_t(divider)];
    state.*slot.toSend = coefficient.value;
    raiseRequest(state, slot.raise);
    return true;
}

} // namespace task
