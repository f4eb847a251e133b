#include "AlarmSettings.h"

#include "base/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <optional>

namespace {

constexpr double MaxMinutes = AlarmSettings::MaxMinutes;
constexpr double MaxPeriods = AlarmSettings::MaxPeriods;
constexpr double MaxTimeoutSeconds = AlarmSettings::MaxTimeoutSeconds;

QString valueText(const QVariant &value)
{
    // QSettings reads an unquoted "1,5" as a list of two strings.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',').trimmed();
    // Any other value is taken as text; joining the list above gives "1,5" back from "1" and "5",
    // ready for number() to parse.
    return value.toString().trimmed();
}

class Reader {
public:
    // Only references are kept, so the file and the problem list must outlive the reader. Keys are
    // relative to the group open in the file, so the caller opens the section first.
    Reader(QSettings &file, QStringList &problems) : m_file(file), m_problems(problems) { }

    bool has(const QString &key) const { return m_file.contains(key); }

    void problem(const QString &key, const QString &text)
    {
        // One arg() call fills all three places, so a "%1" typed by the user in the text is not
        // replaced.
        m_problems.append(QStringLiteral("Station.ini, [%1] %2: %3").arg(QLatin1String(alarmkeys::Section), key, text));
    }

    void flag(const QString &key, bool &target)
    {
        // A missing key leaves the target alone without a problem. An unrecognised word leaves it
        // alone too, and the message names the value kept.
        if (!has(key))
            return;
        // Lowercased before the lookup, so "TRUE" and "Да" are accepted as well.
        const QString text = valueText(m_file.value(key)).toLower();
        static const QSet<QString> yes{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"),
            QStringLiteral("on"), QStringLiteral("да")};
        static const QSet<QString> no{QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"),
            QStringLiteral("off"), QStringLiteral("нет")};
        if (yes.contains(text))
            target = true;
        else if (no.contains(text))
            target = false;
        else
            problem(key,
                QStringLiteral("«%1» не «true» и не «false»; используется %2.")
                    .arg(valueText(m_file.value(key)), target ? QStringLiteral("true") : QStringLiteral("false")));
    }

    // A number from 0 (or above 0 when zero makes no sense) up to `maximum`.
    std::optional<double> number(const QString &key, double fallback, double maximum, bool zeroAllowed)
    {
        // Both a missing key and a rejected value return nullopt, but only a rejected one is
        // reported.
        if (!has(key))
            return std::nullopt;
        const QString text = valueText(m_file.value(key));
        const QString used = QStringLiteral("; используется %1.").arg(fallback);
        bool ok = false;
        const double value = QString(text).replace(u',', u'.').toDouble(&ok);
        // The words "nan" and "inf" convert without an error, and nan would slip through every
        // comparison below.
        if (!ok || !std::isfinite(value)) {
            problem(key, QStringLiteral("«%1» не число").arg(text) + used);
            return std::nullopt;
        }
        if (value < 0.0) {
            problem(key, QStringLiteral("%1 меньше нуля").arg(text) + used);
            return std::nullopt;
        }
        if (value == 0.0 && !zeroAllowed) {
            problem(key, QStringLiteral("должно быть больше нуля") + used);
            return std::nullopt;
        }
        // The maximum itself is still accepted.
        if (value > maximum) {
            problem(key, QStringLiteral("%1 больше %2").arg(text).arg(maximum) + used);
            return std::nullopt;
        }
        return value;
    }

private:
    QSettings &m_file;
    QStringList &m_problems;
};

// What an unquoted ";" cut off the key's line in the [alarms] section (QSettings
// takes it for the start of a comment); empty when nothing was cut.
std::optional<QString> commentCut(const QByteArray &bytes, const QString &key)
{
    bool inSection = false;
    for (const QString &raw : QString::fromUtf8(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.startsWith(QStringLiteral("[%1]").arg(QLatin1String(alarmkeys::Section)));
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        bool quoted = false;
        const QString value = line.mid(equals + 1);
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == u'"')
                quoted = !quoted;
            else if (value.at(i) == u'\\' && quoted)
                ++i;
            else if (value.at(i) == u';' && !quoted)
                return value.mid(i + 1).trimmed();
        }
    }
    return std::nullopt;
}

std::chrono::milliseconds fromMinutes(double minutes)
{
    // Rounds to the nearest millisecond: 1.5 minutes become 90000 ms.
    return std::chrono::milliseconds(std::llround(minutes * 60000.0));
}

} // namespace

QString stationIniPath(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("Station.ini"));
}

LoadedAlarmSettings loadAlarmSettings(const QString &iniPath)
{
    LoadedAlarmSettings result;
    IniFile ini(iniPath);
    if (!ini.exists() && ini.readable())
        return result;
    if (!ini.readable()) {
        result.problems.append(QStringLiteral("%1; для тревог используются значения по умолчанию.").arg(ini.problem()));
        return result;
    }
    QSettings &file = ini.settings();
    if (file.status() != QSettings::NoError) {
        result.problems.append(
            QStringLiteral("Station.ini не удалось прочитать; для тревог используются значения по умолчанию."));
        return result;
    }

    QSet<QString> known{QLatin1String(alarmkeys::LinkLostMinutes), QLatin1String(alarmkeys::NoMeasurementPeriods),
        QLatin1String(alarmkeys::ResultsNotSavedMinutes), QLatin1String(alarmkeys::AlarmCommand),
        QLatin1String(alarmkeys::HookTimeoutSeconds)};
    for (AlarmKind kind : AllAlarmKinds)
        known.insert(alarmKindName(kind));

    // Keys written above the section are easy to write and would silently do nothing.
    for (const QString &key : file.childKeys()) {
        if (known.contains(key))
            result.problems.append(QStringLiteral("Station.ini: ключ %1 стоит вне раздела [%2]; не используется.")
                                       .arg(key, QLatin1String(alarmkeys::Section)));
    }

    file.beginGroup(QLatin1String(alarmkeys::Section));
    Reader reader(file, result.problems);
    AlarmSettings &settings = result.settings;

    for (const QString &key : file.childKeys()) {
        if (!known.contains(key))
            reader.problem(key, QStringLiteral("неизвестный ключ; не используется."));
    }
    for (AlarmKind kind : AllAlarmKinds)
        reader.flag(alarmKindName(kind), settings.enabled[std::size_t(alarmIndex(kind))]);

    const double linkLostDefault = double(AlarmSettings::DefaultLinkLostAfter.count());
    if (auto minutes = reader.number(QLatin1String(alarmkeys::LinkLostMinutes), linkLostDefault, MaxMinutes, true))
        settings.linkLostAfter = fromMinutes(*minutes);
    if (auto periods = reader.number(QLatin1String(alarmkeys::NoMeasurementPeriods),
            AlarmSettings::DefaultNoMeasurementPeriods, MaxPeriods, false))
        settings.noMeasurementPeriods = *periods;
    const double notSavedDefault = double(AlarmSettings::DefaultResultsNotSavedAfter.count());
    if (auto minutes =
            reader.number(QLatin1String(alarmkeys::ResultsNotSavedMinutes), notSavedDefault, MaxMinutes, true))
        settings.resultsNotSavedAfter = fromMinutes(*minutes);
    const double timeoutDefault = double(AlarmSettings::DefaultHookTimeout.count());
    if (auto seconds =
            reader.number(QLatin1String(alarmkeys::HookTimeoutSeconds), timeoutDefault, MaxTimeoutSeconds, false))
        settings.hookTimeout = std::chrono::milliseconds(std::llround(*seconds * 1000.0));

    const QString commandKey = QLatin1String(alarmkeys::AlarmCommand);
    if (reader.has(commandKey)) {
        const QVariant value = file.value(commandKey);
        QStringList command =
            value.typeId() == QMetaType::QStringList ? value.toStringList() : QStringList{value.toString()};
        if (command.size() == 1 && command.front().trimmed().isEmpty())
            command.clear(); // alarm_command= with nothing: no hook, as intended
        else if (command.isEmpty() || command.front().trimmed().isEmpty())
            reader.problem(commandKey, QStringLiteral("нет имени программы; команда оповещения не запускается."));
        else
            settings.alarmCommand = command;
        if (const auto cut = commentCut(ini.bytes(), commandKey)) {
            reader.problem(commandKey,
                QStringLiteral("«;» без кавычек начинает комментарий, и всё после него («%1») не часть команды; "
                               "команда: «%2». Если «;» нужна в команде, возьмите значение в двойные кавычки.")
                    .arg(*cut, settings.alarmCommand.join(QStringLiteral(", "))));
        }
    }
    file.endGroup();
    return result;
}

bool saveAlarmThresholds(const QString &iniPath, const AlarmSettings &settings, QString *error)
{
    return IniFile::update(
        iniPath,
        [&settings](QSettings &file) {
            file.beginGroup(QLatin1String(alarmkeys::Section));
            for (AlarmKind kind : AllAlarmKinds)
                file.setValue(
                    alarmKindName(kind), settings.isEnabled(kind) ? QStringLiteral("true") : QStringLiteral("false"));
            // A decimal point whatever the locale, as the file is read.
            const auto number = [](double value) { return QString::number(value, 'g', 12); };
            file.setValue(
                QLatin1String(alarmkeys::LinkLostMinutes), number(double(settings.linkLostAfter.count()) / 60000.0));
            file.setValue(QLatin1String(alarmkeys::NoMeasurementPeriods), number(settings.noMeasurementPeriods));
            file.setValue(QLatin1String(alarmkeys::ResultsNotSavedMinutes),
                number(double(settings.resultsNotSavedAfter.count()) / 60000.0));
            file.endGroup();
        },
        error);
}
