#include "SettingsFile.h"

#include "base/LoggingCategories.h"

#include "base/OperatorPrompts.h"
#include "base/TextFile.h"

#include <QDir>

#include <limits>

const QString SettingsFile::FileName = QStringLiteral("Settings.bin");
const QString SettingsFile::OpenFailedMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "OperatorPrompts", "  Файл настроек не удалось открыть! Значения всех параметров будут установлены по умолчанию!"));
const QString SettingsFile::ReadFailedMessage = QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts",
    "  Не удалось прочитать файл настроек! Значения всех параметров будут установлены по умолчанию!"));
const QString SettingsFile::WriteFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл настроек не удалось перезаписать!"));

namespace settings {

namespace {

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

QString colourText(quint32 colour)
{
    return QString::number(qint32(colour));
}

} // namespace

QStringList settingsLines(const StationSettings &v)
{
    return {
        v.serverAddress,
        flagText(v.autoConnect),
        QString::number(v.voltageRange),
        v.endVoltage,
        v.endTime,
        QString::number(v.endTimeUnit),
        flagText(v.chartPoints),
        colourText(v.chartBackColor),
        colourText(v.chartGridColor),
        colourText(v.chartLineColor),
        v.resultsFileName,
        QString::number(v.page),
        v.scaleNoDivider,
        v.scaleDiv5,
        v.scaleDiv25,
        v.scaleDiv125,
        v.objectName,
    };
}

std::optional<qint32> parseInteger(const QString &text)
{
    const QStringView number = QStringView(text).trimmed();
    const QStringView digits = number.startsWith(u'-') ? number.mid(1) : number;
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

ParseResult parseSettingsLines(const QStringList &lines, const StationSettings &start)
{
    ParseResult result{start, 0};
    StationSettings &v = result.values;
    int lineNumber = 0;
    auto text = [&](QString &target) {
        ++lineNumber;
        target = lines.value(lineNumber - 1);
    };
    // False stops the whole read at this line.
    auto integer = [&](auto store) {
        ++lineNumber;
        const auto value = parseInteger(lines.value(lineNumber - 1));
        if (!value) {
            result.failedLine = lineNumber;
            return false;
        }
        store(*value);
        return true;
    };

    text(v.serverAddress);
    if (!integer([&](qint32 n) { v.autoConnect = n != 0; }))
        return result;
    if (!integer([&](qint32 n) { v.voltageRange = n; }))
        return result;
    text(v.endVoltage);
    text(v.endTime);
    if (!integer([&](qint32 n) { v.endTimeUnit = n; }))
        return result;
    if (!integer([&](qint32 n) { v.chartPoints = n != 0; }))
        return result;
    if (!integer([&](qint32 n) { v.chartBackColor = quint32(n); }))
        return result;
    if (!integer([&](qint32 n) { v.chartGridColor = quint32(n); }))
        return result;
    if (!integer([&](qint32 n) { v.chartLineColor = quint32(n); }))
        return result;
    text(v.resultsFileName);
    if (!integer([&](qint32 n) { v.page = n; }))
        return result;
    text(v.scaleNoDivider);
    text(v.scaleDiv5);
    text(v.scaleDiv25);
    text(v.scaleDiv125);
    text(v.objectName);
    return result;
}

} // namespace settings

SettingsFile::SettingsFile(OperatorPrompts &prompts) : m_prompts(prompts) { }

QString SettingsFile::path() const
{
    return m_workingDirectory + QDir::separator() + FileName;
}

StationSettings SettingsFile::load(const StationSettings &designValues)
{
    // Read once: a file dialog that later changes the current directory does not move the file.
    m_workingDirectory = QDir::toNativeSeparators(QDir::currentPath());

    const auto lines = textfile::readLines(path(), MaxFileBytes);
    if (!lines) {
        qCWarning(lcSettings) << "cannot read" << path();
        m_prompts.showMessage(OpenFailedMessage);
        save(designValues);
        return designValues;
    }
    const settings::ParseResult read = settings::parseSettingsLines(*lines, designValues);
    if (!read.ok()) {
        // The message promises every value back at its default, not a mix.
        qCWarning(lcSettings) << path() << "line" << read.failedLine << "is not a number";
        m_prompts.showMessage(ReadFailedMessage);
        save(designValues);
        return designValues;
    }
    return read.values;
}

bool SettingsFile::save(const StationSettings &values)
{
    if (m_workingDirectory.isEmpty())
        return false; // not loaded yet: there is no start-up directory to write to
    if (textfile::writeLines(path(), settings::settingsLines(values)))
        return true;
    qCWarning(lcSettings) << "cannot write" << path();
    m_prompts.showMessage(WriteFailedMessage);
    return false;
}
