#include "AnalysisSettings.h"

#include <QCoreApplication>

#include <QDir>
#include <QSettings>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace {

const QString Group = QStringLiteral("Analysis");
const QString WindowKey = QStringLiteral("Window");
const QString WindowValueKey = QStringLiteral("WindowValue");
const QString PassKey = QStringLiteral("PassLimit");
const QString WarningKey = QStringLiteral("WarningLimit");
const QString ShowFitKey = QStringLiteral("ShowFitOnChart");
const QString MinimumTestKey = QStringLiteral("MinimumTestDays");
const QString SettlingKey = QStringLiteral("SettlingHours");
// The longest minimum test time and settling time the fields take: a year.
constexpr double LongestMinimumTestDays = 365.0;
constexpr double LongestSettlingHours = 365.0 * 24.0;

struct ModeName {
    WindowMode mode;
    const char *name;
};
constexpr ModeName ModeNames[] = {
    {WindowMode::LastQuarter, "quarter"},
    {WindowMode::LastHours, "hours"},
    {WindowMode::LastDays, "days"},
    {WindowMode::FromDay, "from"},
};

// The byte comparison makes a NaN equal to an identical NaN, which == never does; == in turn makes
// 0.0 equal to -0.0, whose bytes differ.
bool sameNumber(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

// Numbers go to the file in C form, whatever the operator's locale, so a file moved
// between machines reads the same.
QString fileNumber(double value)
{
    // Seventeen significant digits bring a double back exactly, so saving and loading do not shift
    // a limit.
    return std::isfinite(value) ? QString::number(value, 'g', 17) : QString();
}

// The file has a decimal point; a comma typed by hand is taken as one too (and an INI
// file reads an unquoted "2,5" back as a list of two texts).
double readNumber(const QSettings &file, const QString &key, double fallback)
{
    // The fallback serves an absent key only; a key that is present but unreadable ends as NaN
    // below.
    if (!file.contains(key))
        return fallback;
    const QVariant value = file.value(key);
    // A list is joined with the comma it was split at: "2" and "5" become "2,5", then "2.5". A
    // text such as "1,000.5" turns into "1.000.5" and is refused, giving NaN.
    QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString();
    text = text.trimmed().replace(u',', u'.');
    return parseSettingNumber(text, QLocale::c()).value_or(std::nan(""));
}

// Zero is a valid limit. The finite test also turns away NaN, the form an unreadable number takes.
bool validLimit(double value)
{
    return std::isfinite(value) && value >= 0.0;
}

} // namespace

bool operator==(const AnalysisWindow &a, const AnalysisWindow &b)
{
    return a.mode == b.mode && sameNumber(a.value, b.value);
}

bool operator==(const RateLimits &a, const RateLimits &b)
{
    return sameNumber(a.pass, b.pass) && sameNumber(a.warning, b.warning);
}

bool operator==(const AnalysisSettings &a, const AnalysisSettings &b)
{
    return a.window == b.window && a.limits == b.limits && a.showFitOnChart == b.showFitOnChart &&
        sameNumber(a.minimumTestDays, b.minimumTestDays) && sameNumber(a.settlingHours, b.settlingHours);
}

QString AnalysisSettings::pathIn(const QString &directory)
{
    return QDir(directory).filePath(QLatin1String(FileName));
}

AnalysisSettings AnalysisSettings::load(const QString &iniPath)
{
    AnalysisSettings settings;
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(Group);
    const QString mode = file.value(WindowKey).toString().trimmed().toLower();
    for (const ModeName &known : ModeNames) {
        if (mode == QLatin1String(known.name))
            settings.window.mode = known.mode;
    }
    settings.window.value = readNumber(file, WindowValueKey, settings.window.value);
    settings.limits.pass = readNumber(file, PassKey, settings.limits.pass);
    settings.limits.warning = readNumber(file, WarningKey, settings.limits.warning);
    const QString show = file.value(ShowFitKey).toString().trimmed().toLower();
    settings.showFitOnChart = show == QLatin1String("true") || show == QLatin1String("1");
    settings.minimumTestDays = readNumber(file, MinimumTestKey, settings.minimumTestDays);
    settings.settlingHours = readNumber(file, SettlingKey, settings.settlingHours);
    return settings;
}

bool AnalysisSettings::save(const QString &iniPath) const
{
    QSettings file(iniPath, QSettings::IniFormat);
    file.beginGroup(Group);
    for (const ModeName &known : ModeNames) {
        if (known.mode == window.mode)
            file.setValue(WindowKey, QLatin1String(known.name));
    }
    file.setValue(WindowValueKey, fileNumber(window.value));
    file.setValue(PassKey, fileNumber(limits.pass));
    file.setValue(WarningKey, fileNumber(limits.warning));
    file.setValue(ShowFitKey, showFitOnChart ? QStringLiteral("true") : QStringLiteral("false"));
    file.setValue(MinimumTestKey, fileNumber(minimumTestDays));
    file.setValue(SettlingKey, fileNumber(settlingHours));
    file.endGroup();
    file.sync();
    return file.status() == QSettings::NoError;
}

QString windowProblem(const AnalysisWindow &window)
{
    const double value = window.value;
    // LastQuarter does not use the value, so a NaN there is no problem. A span of hours or days
    // must be above zero, while FromDay accepts 0, the start of the test.
    switch (window.mode) {
    case WindowMode::LastQuarter: return {};
    case WindowMode::LastHours:
        return std::isfinite(value) && value > 0
            ? QString()
            : QCoreApplication::translate("AnalysisSettings", "Окно анализа: нужно число часов больше нуля");
    case WindowMode::LastDays:
        return std::isfinite(value) && value > 0
            ? QString()
            : QCoreApplication::translate("AnalysisSettings", "Окно анализа: нужно число суток больше нуля");
    case WindowMode::FromDay:
        return std::isfinite(value) && value >= 0
            ? QString()
            : QCoreApplication::translate("AnalysisSettings", "Окно анализа: нужен номер суток не меньше нуля");
    }
    return {};
}

QString limitsProblem(const RateLimits &limits)
{
    const bool passValid = validLimit(limits.pass);
    const bool warningValid = validLimit(limits.warning);
    // The case of both being bad comes first to give one message naming both limits. The limits
    // are compared with each other only after both have proved to be numbers. Equal limits are
    // accepted.
    if (!passValid && !warningValid)
        return QCoreApplication::translate(
            "AnalysisSettings", "Пределы ГОДЕН и ВНИМАНИЕ: нужны числа мВ/сут не меньше нуля");
    if (!passValid)
        return QCoreApplication::translate("AnalysisSettings", "Предел ГОДЕН: нужно число мВ/сут не меньше нуля");
    if (!warningValid)
        return QCoreApplication::translate("AnalysisSettings", "Предел ВНИМАНИЕ: нужно число мВ/сут не меньше нуля");
    if (limits.pass > limits.warning)
        return QCoreApplication::translate("AnalysisSettings", "Предел ГОДЕН больше предела ВНИМАНИЕ");
    return {};
}

namespace {

bool usableMinimum(double days)
{
    return std::isfinite(days) && days >= 0.0 && days <= LongestMinimumTestDays;
}

bool usableSettling(double hours)
{
    return std::isfinite(hours) && hours >= 0.0 && hours <= LongestSettlingHours;
}

} // namespace

QString timesProblem(const AnalysisSettings &settings)
{
    if (!usableMinimum(settings.minimumTestDays))
        return QCoreApplication::translate("AnalysisSettings", "Минимальное время теста: нужно число суток от 0 до %1")
            .arg(LongestMinimumTestDays);
    if (!usableSettling(settings.settlingHours))
        return QCoreApplication::translate("AnalysisSettings", "Выдержка: нужно число часов от 0 до %1")
            .arg(LongestSettlingHours);
    return {};
}

double usableMinimumTestDays(const AnalysisSettings &settings)
{
    return usableMinimum(settings.minimumTestDays) ? settings.minimumTestDays : AnalysisSettings().minimumTestDays;
}

double usableSettlingDays(const AnalysisSettings &settings)
{
    return (usableSettling(settings.settlingHours) ? settings.settlingHours : AnalysisSettings().settlingHours) / 24.0;
}

SettingsFieldCheck checkSettingsFields(const AnalysisSettings &settings)
{
    SettingsFieldCheck check;
    check.minimumTestBad = !usableMinimum(settings.minimumTestDays);
    check.settlingBad = !usableSettling(settings.settlingHours);
    check.windowValueBad = !windowProblem(settings.window).isEmpty();
    check.passBad = !validLimit(settings.limits.pass);
    check.warningBad = !validLimit(settings.limits.warning);
    if (!check.passBad && !check.warningBad && settings.limits.pass > settings.limits.warning)
        check.passBad = check.warningBad = true;
    return check;
}

std::optional<double> parseSettingNumber(const QString &text, const QLocale &locale)
{
    // Even a leading or trailing space is refused, so a caller that tolerates them must trim
    // first, as readNumber does.
    if (text.isEmpty() || text.contains(u' '))
        return std::nullopt;
    // The given locale is tried first, then the C locale with its decimal point. In German, "2,5"
    // is read by the first; "2.5" is refused there, the point being a group separator, and is read
    // as 2.5 by the second.
    for (QLocale candidate : {locale, QLocale::c()}) {
        candidate.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = candidate.toDouble(text, &ok);
        // The first candidate that parses decides. A text read as infinity or NaN is refused here
        // without trying the next one.
        if (ok)
            return std::isfinite(value) ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

QString settingNumberText(double value, const QLocale &locale)
{
    if (!std::isfinite(value))
        return {};
    // The shortest form that still reads back as the same double. Group separators are taken out
    // because parseSettingNumber would refuse the field's own text.
    QString text = locale.toString(value, 'g', QLocale::FloatingPointShortest);
    text.remove(locale.groupSeparator());
    return text;
}
