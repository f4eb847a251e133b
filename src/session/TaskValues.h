#pragma once

#include "link/Conversions.h"

#include <QLocale>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

struct StationState;

// The operator's task turned into the values the control frame carries, in
// instrument units. The checks are pure: the panel refresh judges its fields with
// them (black or red text), and the session writes the values into StationState
// right before each control frame is composed, from the task as it stands then.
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

// The operator's task as typed, read from the operator's side when it is needed.
struct OperatorTask {
    int rangeIndex = -1; // "3В", "15В", "75В", "370В"; -1 when none is selected
    QString endVoltage; // volts
    QString endTime; // in the unit below
    int endTimeUnit = -1; // an index of EndTimeUnits; -1 when none is chosen
    std::array<QString, 4> coefficients; // ADC units per volt: no divider, 1:5, 1:25, 1:125
};

// Range list index 1, 2, 3 selects the 1:5, 1:25, 1:125 divider; 0 or none selects none.
RangeFlags rangeFlags(int rangeIndex);

struct EndCode {
    bool valid = false;
    quint16 code = 0; // 0 when not valid
};
// End voltage in volts to an ADC code by the instrument's present coefficient of the
// range `rangeIndex` selects: valid from 10 to 1000.
EndCode endVoltageCode(
    const StationState &state, int rangeIndex, const QString &text, const QLocale &locale = QLocale());

struct EndTicks {
    bool valid = true;
    std::optional<qint64> ticks; // empty: the ticks sent before are kept
};
// End time in the unit of `unitIndex` to clock ticks; 0 when not valid. With no unit
// chosen (-1) the field is always valid and the ticks are kept, unless the value is 0.
EndTicks endTimeTicks(const QString &text, int unitIndex, const QLocale &locale = QLocale());

// The task values the control frame carries, written into `state`: the range flags,
// the end code and the end ticks, and with `copyCoefficients` (manual mode, the link
// alive) each valid coefficient whose request is not pending: one raised with
// "Задать" keeps the value taken at the click until a control frame has carried it.
void applyTaskValues(
    StationState &state, const OperatorTask &task, bool copyCoefficients, const QLocale &locale = QLocale());

// "Задать" for the coefficient of `divider` (0 no divider, 1 1:5, 2 1:25, 3 1:125):
// the text's value becomes the one to send, and its request is raised. False, and
// nothing changed, when the text is no valid coefficient.
bool setCoefficient(StationState &state, int divider, const QString &text, const QLocale &locale = QLocale());

} // namespace task
