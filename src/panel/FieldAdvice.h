#pragma once

#include <QLocale>
#include <QString>

struct StationState;

// Why a task field is red and what it accepts, in the window's language. A field is
// red exactly when its check in the session's task values fails: the advice asks the
// same checks and only words their answer.
struct FieldAdvice {
    QString problem; // empty: the field holds a value the station can send
    QString allowed; // what the field accepts now, in a few words
    QString detail; // why, for the tooltip; may be empty
    // The field's tooltip: the problem, what is allowed, why.
    QString tooltip() const;
};

namespace advice {

// By the instrument's present coefficient of the range: the end code must lie within
// its bounds, so "15В" at 125 ADC units per volt accepts 0,08 to 8 V.
FieldAdvice endVoltage(
    const StationState &state, int rangeIndex, const QString &text, const QLocale &locale = QLocale());
FieldAdvice endTime(const QString &text, int unitIndex, const QLocale &locale = QLocale());
FieldAdvice coefficient(const QString &text, const QLocale &locale = QLocale());

// One ADC step on the range, by the instrument's present coefficient: "шаг 40 мВ" on
// "75В" at 25 ADC units per volt; "?" where the coefficient is not positive.
QString rangeStep(const StationState &state, int rangeIndex, const QLocale &locale = QLocale());
QString rangeStepTooltip(const StationState &state, int rangeIndex, const QLocale &locale = QLocale());

// A number for the operator: at most `significant` digits, no trailing zeros, no
// exponent; rounded toward zero, or away from it with `up`.
QString shortNumber(double value, int significant, const QLocale &locale = QLocale(), bool up = false);

} // namespace advice
