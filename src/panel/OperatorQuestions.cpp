#include "OperatorQuestions.h"

#include "FieldAdvice.h"
#include "link/StationState.h"
#include "session/TaskValues.h"

#include <QCoreApplication>

#include <array>
#include <cmath>

namespace question {

namespace {

QString text(const char *russian)
{
    return QCoreApplication::translate("OperatorQuestions", russian);
}

QString quotedObject(const QString &objectName)
{
    return objectName.trimmed().isEmpty()
        ? QString()
        : text(QT_TRANSLATE_NOOP("OperatorQuestions", " Объекта «%1»")).arg(objectName);
}

constexpr const char *DividerNames[] = {QT_TRANSLATE_NOOP("OperatorQuestions", "без делителя"),
    QT_TRANSLATE_NOOP("OperatorQuestions", "делителя 1:5"), QT_TRANSLATE_NOOP("OperatorQuestions", "делителя 1:25"),
    QT_TRANSLATE_NOOP("OperatorQuestions", "делителя 1:125")};

} // namespace

std::optional<QString> startAtOrAboveEndVoltage(
    const StationState &state, const QString &endVoltageText, const QLocale &locale)
{
    if (!state.linkAlive || !state.measuringSwitchOn)
        return std::nullopt;
    const std::optional<double> end = task::parseNumber(endVoltageText, locale);
    // At the reading's own precision: "12,6" typed is the 12,6 V shown.
    const float now = state.inputVoltsAverage;
    if (!end || float(*end) < now)
        return std::nullopt;
    return text(QT_TRANSLATE_NOOP("OperatorQuestions",
                    "Конечное напряжение %1 В не ниже напряжения Объекта сейчас, %2 В: прибор закончит тест сразу "
                    "же.\n\nВсё равно начать тест?"))
        .arg(endVoltageText, advice::shortNumber(double(now), 5, locale));
}

QString stopTest(const StationState &state, const QString &objectName, bool resultsSaveFailing)
{
    QString question = text(QT_TRANSLATE_NOOP("OperatorQuestions",
                                "Прекратить тест%1?\n\nПрибор остановит тест, файл результатов будет закрыт; "
                                "записанное в него останется."))
                           .arg(quotedObject(objectName));
    if (resultsSaveFailing && state.eepromRecordCount > 0)
        question += u'\n' +
            text(QT_TRANSLATE_NOOP("OperatorQuestions",
                     "Файл результатов сейчас не сохраняется: измерения в памяти прибора (%1) будут потеряны."))
                .arg(state.eepromRecordCount);
    return question;
}

QString closeWhileTestRuns(const QString &objectName)
{
    return text(QT_TRANSLATE_NOOP("OperatorQuestions",
                    "Идёт тест%1. Закрыть окно?\n\nПрибор продолжит тест сам; измерения он сохранит в своей памяти и "
                    "отдаст станции при следующем запуске."))
        .arg(quotedObject(objectName));
}

std::optional<QString> coefficientChange(
    const StationState &state, int divider, const QString &typed, const QLocale &locale)
{
    if (divider < 0 || divider >= int(std::size(DividerNames)))
        return std::nullopt;
    const task::Coefficient wanted = task::checkCoefficient(typed, locale);
    if (!wanted.valid)
        return std::nullopt;
    const std::array<float, 4> present{
        state.coefficientNoDivider, state.coefficientDiv5, state.coefficientDiv25, state.coefficientDiv125};
    const double now = present[std::size_t(divider)];
    const double change = now > 0.0 ? (double(wanted.value) - now) / now : 1.0;
    if (std::fabs(change) <= CoefficientChangeAsked)
        return std::nullopt;
    const QString by = now > 0.0 ? (change > 0 ? text(QT_TRANSLATE_NOOP("OperatorQuestions", "на %1 % больше"))
                                               : text(QT_TRANSLATE_NOOP("OperatorQuestions", "на %1 % меньше")))
                                       .arg(advice::shortNumber(std::fabs(change) * 100.0, 3, locale))
                                 : text(QT_TRANSLATE_NOOP("OperatorQuestions", "а сейчас он не больше нуля"));
    return text(QT_TRANSLATE_NOOP("OperatorQuestions",
                    "Задать коэффициент %1 %2 ед. АЦП/В? В приборе сейчас %3 ед. АЦП/В: новый %4.\n\nПрибор будет "
                    "пересчитывать по нему напряжение, и показания изменятся так же."))
        .arg(text(DividerNames[divider]), typed, advice::shortNumber(now, 7, locale), by);
}

} // namespace question
