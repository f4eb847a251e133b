#pragma once

#include <QLocale>
#include <QString>

#include <optional>

struct StationState;

// What the window asks before it does what cannot be taken back, and when: the
// questions' rules and words, in the window's language. None is asked headless.
namespace question {

// START while the end voltage is at or above the Object's voltage now: the instrument
// would end the test at once. Asked only while the voltage is measured (the link
// alive, the measuring switch closed).
std::optional<QString> startAtOrAboveEndVoltage(
    const StationState &state, const QString &endVoltageText, const QLocale &locale = QLocale());

// "Прекратить": the test ends, the results file is closed; said louder while the file
// does not save and measurements wait in the instrument, which STOP gives up.
QString stopTest(const StationState &state, const QString &objectName, bool resultsSaveFailing);

// Closing the window while the instrument runs a test.
QString closeWhileTestRuns(const QString &objectName);

// A coefficient that differs from the instrument's present one by more than this
// share is asked about before "Задать" sends it.
inline constexpr double CoefficientChangeAsked = 0.05;
// The question, or none where the value is close to the instrument's (or no valid
// coefficient, which is not sent at all). `divider`: 0 no divider, 1 1:5, 2 1:25, 3 1:125.
std::optional<QString> coefficientChange(
    const StationState &state, int divider, const QString &text, const QLocale &locale = QLocale());

} // namespace question
