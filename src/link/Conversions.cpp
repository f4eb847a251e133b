#include "Conversions.h"

#include "StationState.h"

long double codeToVolts(const StationState &state, unsigned short code)
{
    float coefficient = state.coefficientNoDivider;
    if (state.div5On)
        coefficient = state.coefficientDiv5;
    else if (state.div25On)
        coefficient = state.coefficientDiv25;
    else if (state.div125On)
        coefficient = state.coefficientDiv125;
    // Written as a negation so that a NaN coefficient also gives 0 volts. Otherwise code 3000 at
    // coefficient 600 gives 5 V.
    if (!(coefficient > 0.0f))
        return 0.0L;
    return static_cast<long double>(code) / static_cast<long double>(coefficient);
}

double voltsToCode(const StationState &state, const RangeFlags &range, float volts)
{
    float coefficient = state.coefficientNoDivider;
    if (range.div5)
        coefficient = state.coefficientDiv5;
    else if (range.div25)
        coefficient = state.coefficientDiv25;
    else if (range.div125)
        coefficient = state.coefficientDiv125;
    return double(volts) * double(coefficient);
}
