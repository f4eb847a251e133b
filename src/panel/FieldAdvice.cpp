#include "FieldAdvice.h"

#include "link/Conversions.h"
#include "session/TaskValues.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

QString text(const char *russian)
{
    return QCoreApplication::translate("FieldAdvice", russian);
}

constexpr const char *RangeNames[] = {QT_TRANSLATE_NOOP("FieldAdvice", "3В"), QT_TRANSLATE_NOOP("FieldAdvice", "15В"),
    QT_TRANSLATE_NOOP("FieldAdvice", "75В"), QT_TRANSLATE_NOOP("FieldAdvice", "370В")};

QString rangeName(int rangeIndex)
{
    return rangeIndex >= 0 && rangeIndex < int(std::size(RangeNames)) ? text(RangeNames[rangeIndex])
                                                                      : text(RangeNames[0]);
}

// ADC units per volt on the range, as the end code takes it.
double rangeCoefficient(const StationState &state, int rangeIndex)
{
    return voltsToCode(state, task::rangeFlags(rangeIndex), 1.0f);
}

// Why a text is no number here: empty, the other decimal separator, or anything else.
QString notANumber(const QString &typed, const QLocale &locale)
{
    if (typed.trimmed().isEmpty())
        return text(QT_TRANSLATE_NOOP("FieldAdvice", "поле пусто"));
    const QString point = locale.decimalPoint();
    const QString other = point == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    if (typed.contains(other) && task::parseNumber(QString(typed).replace(other, point), locale))
        return text(QT_TRANSLATE_NOOP("FieldAdvice", "десятичный разделитель здесь «%1», а не «%2»")).arg(point, other);
    return text(QT_TRANSLATE_NOOP("FieldAdvice", "«%1» — не число")).arg(typed);
}

} // namespace

QString FieldAdvice::tooltip() const
{
    QStringList lines{problem, allowed, detail};
    lines.removeAll(QString());
    return lines.join(u'\n');
}

namespace advice {

QString shortNumber(double value, int significant, const QLocale &locale, bool up)
{
    if (!std::isfinite(value))
        return locale.toString(value);
    if (value == 0.0)
        return locale.toString(0);
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(0, significant - 1 - magnitude);
    const double scale = std::pow(10.0, decimals);
    // A little slack: 8.0000001 from a float product still reads as 8.
    const double scaled = value * scale;
    const double nearest = std::round(scaled);
    double rounded = std::fabs(scaled - nearest) < 1e-6 * std::max(1.0, std::fabs(scaled)) ? nearest
        : up                                                                               ? std::ceil(scaled)
                                                                                           : std::floor(scaled);
    rounded /= scale;
    QString shown = locale.toString(rounded, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        while (shown.endsWith(u'0'))
            shown.chop(1);
        if (shown.endsWith(point))
            shown.chop(point.size());
    }
    return shown;
}

FieldAdvice endVoltage(const StationState &state, int rangeIndex, const QString &typed, const QLocale &locale)
{
    FieldAdvice result;
    const double coefficient = rangeCoefficient(state, rangeIndex);
    const QString range = rangeName(rangeIndex);
    if (!(coefficient > 0.0)) {
        result.problem =
            text(QT_TRANSLATE_NOOP("FieldAdvice", "коэффициент прибора для диапазона %1 не больше нуля")).arg(range);
        result.allowed = text(QT_TRANSLATE_NOOP("FieldAdvice", "на этом диапазоне напряжение окончания задать нельзя"));
        return result;
    }
    const QString lowest = shortNumber(task::EndCodeMin / coefficient, 3, locale, true);
    const QString highest = shortNumber(task::EndCodeMax / coefficient, 3, locale, false);
    result.allowed =
        text(QT_TRANSLATE_NOOP("FieldAdvice", "допустимо от %1 до %2 В на диапазоне %3")).arg(lowest, highest, range);
    result.detail = text(QT_TRANSLATE_NOOP("FieldAdvice",
                             "Код окончания, напряжение × %1 ед. АЦП/В (коэффициент прибора), должен лежать от %2 до "
                             "%3 ед. АЦП."))
                        .arg(shortNumber(coefficient, 6, locale), locale.toString(int(task::EndCodeMin)),
                            locale.toString(int(task::EndCodeMax)));
    if (task::endVoltageCode(state, rangeIndex, typed, locale).valid)
        return result;
    const std::optional<double> volts = task::parseNumber(typed, locale);
    if (!volts)
        result.problem = notANumber(typed, locale);
    else if (*volts == 0.0)
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "ноль не допускается"));
    else if (voltsToCode(state, task::rangeFlags(rangeIndex), float(*volts)) < task::EndCodeMin)
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "меньше %1 В")).arg(lowest);
    else
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "больше %1 В")).arg(highest);
    return result;
}

FieldAdvice endTime(const QString &typed, int unitIndex, const QLocale &locale)
{
    FieldAdvice result;
    if (unitIndex < 0 || unitIndex >= int(task::EndTimeUnits.size())) {
        result.allowed =
            text(QT_TRANSLATE_NOOP("FieldAdvice", "единица времени не выбрана: прибору уходит прежнее время"));
        return result;
    }
    constexpr double LongestYears = 18014398509.4 / 31557600.0;
    result.allowed = text(QT_TRANSLATE_NOOP("FieldAdvice", "допустимо от %1 с до %2 лет"))
                         .arg(shortNumber(0.1, 3, locale), shortNumber(LongestYears, 3, locale));
    if (task::endTimeTicks(typed, unitIndex, locale).valid)
        return result;
    const std::optional<double> value = task::parseNumber(typed, locale);
    if (!value)
        result.problem = notANumber(typed, locale);
    else if (*value == 0.0)
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "ноль не допускается"));
    else if (*value < task::EndTimeUnits[std::size_t(unitIndex)].smallest)
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "меньше %1 с")).arg(shortNumber(0.1, 3, locale));
    else
        result.problem =
            text(QT_TRANSLATE_NOOP("FieldAdvice", "больше %1 лет")).arg(shortNumber(LongestYears, 3, locale));
    return result;
}

FieldAdvice coefficient(const QString &typed, const QLocale &locale)
{
    FieldAdvice result;
    result.allowed = text(QT_TRANSLATE_NOOP("FieldAdvice", "допустимо от %1 до %2 ед. АЦП/В"))
                         .arg(locale.toString(int(task::CoefficientMin)), locale.toString(int(task::CoefficientMax)));
    if (task::checkCoefficient(typed, locale).valid)
        return result;
    const std::optional<double> value = task::parseNumber(typed, locale);
    if (!value)
        result.problem = notANumber(typed, locale);
    else if (*value == 0.0)
        result.problem = text(QT_TRANSLATE_NOOP("FieldAdvice", "ноль не допускается"));
    else if (*value < task::CoefficientMin)
        result.problem =
            text(QT_TRANSLATE_NOOP("FieldAdvice", "меньше %1")).arg(locale.toString(int(task::CoefficientMin)));
    else
        result.problem =
            text(QT_TRANSLATE_NOOP("FieldAdvice", "больше %1")).arg(locale.toString(int(task::CoefficientMax)));
    return result;
}

QString rangeStep(const StationState &state, int rangeIndex, const QLocale &locale)
{
    const double coefficient = rangeCoefficient(state, rangeIndex);
    if (!(coefficient > 0.0))
        return text(QT_TRANSLATE_NOOP("FieldAdvice", "шаг ?"));
    const double volts = 1.0 / coefficient;
    // Below 0,1 V in millivolts: "шаг 1,6 мВ", "шаг 40 мВ"; from there in volts, "шаг 0,2 В".
    if (volts < 0.1)
        return text(QT_TRANSLATE_NOOP("FieldAdvice", "шаг %1 мВ")).arg(shortNumber(volts * 1000.0, 2, locale));
    return text(QT_TRANSLATE_NOOP("FieldAdvice", "шаг %1 В")).arg(shortNumber(volts, 2, locale));
}

QString rangeStepTooltip(const StationState &state, int rangeIndex, const QLocale &locale)
{
    const double coefficient = rangeCoefficient(state, rangeIndex);
    if (!(coefficient > 0.0))
        return text(QT_TRANSLATE_NOOP("FieldAdvice", "Коэффициент прибора для диапазона %1 не больше нуля."))
            .arg(rangeName(rangeIndex));
    return text(QT_TRANSLATE_NOOP("FieldAdvice",
                    "Диапазон %1: одна единица АЦП — %2 мВ (коэффициент прибора %3 ед. АЦП/В). С этим шагом "
                    "прибор измеряет напряжение и сравнивает его с конечным."))
        .arg(rangeName(rangeIndex), shortNumber(1000.0 / coefficient, 4, locale), shortNumber(coefficient, 6, locale));
}

} // namespace advice
