#pragma once

#include <QLocale>
#include <QString>

#include <array>
#include <optional>

struct StationState;

// The operator's task fields turned into instrument units. Each check marks its
// field valid or invalid (black or red text); the values land in StationState,
// where the next control frame takes them.
namespace task {

constexpr float CoefficientMin = 1.0f;
constexpr float CoefficientMax = 1000.0f;
constexpr double EndCodeMin = 10.0;
constexpr double EndCodeMax = 1000.0;

struct EndTimeUnit {
    float secondsPerUnit; // single precision on purpose: the tick product uses it so
    double smallest; // 0.1 s in the unit
    double largest; // 18014398509.4 s in the unit: keeps the ticks below 2^47
};

// "с", "мин", "ч", "сут", "нед", "мес", "лет" by the unit list's index.
inline constexpr std::array<EndTimeUnit, 7> EndTimeUnits{{
    {1.0f, 0.1, 18014398509.4}, {60.0f, 0.0016666666666666668, 300239975.1566667},
    {3600.0f, 2.777777777777778e-05, 5003999.585944445}, {86400.0f, 1.1574074074074074e-06, 208499.9827476852},
    {604800.0f, 1.6534391534391535e-07, 29785.711821097888},
    {2629800.0f, 3.802570537683474e-08, 6850.102102593353}, // 30.4375 days
    {31557600.0f, 3.1688087814028953e-09, 570.8418418827795}, // 365.25 days
}};

// A number typed by the operator, read with the locale's decimal separator only
// (no group separators); empty when the text is not a number.
std::optional<double> parseNumber(const QString &text, const QLocale &locale = QLocale());

struct Coefficient {
    bool valid = false;
    float value = -1.0f; // -1 when the text does not convert
};

// One scale coefficient field, ADC units per volt: valid from 1 to 1000.
Coefficient checkCoefficient(const QString &text, const QLocale &locale = QLocale());

// Range list index 1, 2, 3 selects the 1:5, 1:25, 1:125 divider; 0 or none selects none.
void applyRange(StationState &state, int rangeIndex);

// End voltage in volts to an ADC code by the selected range; an invalid code sends 0.
// Needs the range flags of this pass. Returns the field's validity.
bool applyEndVoltage(StationState &state, const QString &text, const QLocale &locale = QLocale());

// End time in the unit of `unitIndex` to clock ticks. With no unit chosen (-1) the
// field is always valid and the ticks are kept, unless the value is 0. Returns validity.
bool applyEndTime(StationState &state, const QString &text, int unitIndex, const QLocale &locale = QLocale());

} // namespace task
