#include "SettingsBinFile.h"

#include "base/LoggingCategories.h"

#include "base/OperatorPrompts.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

const QString SettingsBinFile::FileName = QStringLiteral("Settings.bin");
const QString SettingsBinFile::OpenFailedMessage = QString::fromUtf8(QT_TRANSLATE_NOOP(
    "OperatorPrompts", "  Файл настроек не удалось открыть! Значения всех параметров будут установлены по умолчанию!"));
const QString SettingsBinFile::ReadFailedMessage = QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts",
    "  Не удалось прочитать файл настроек! Значения всех параметров будут установлены по умолчанию!"));
const QString SettingsBinFile::WriteFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл настроек не удалось перезаписать!"));

namespace settingsbin {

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

QStringList settingsLines(const SettingsBin &v)
{
    return {
        v.serverAddress,
        flagText(v.autoConnect),
        QString::number(v.voltageRange),
        v.endVoltage,
        v.endTime,
        QString::number(v.endTimeUnit),
        flagText(v.chartPoints),
        colourText(v.chartBackColour),
        colourText(v.chartGridColour),
        colourText(v.chartLineColour),
        v.resultsFileName,
        QString::number(v.page),
        v.coefficientNoDivider,
        v.coefficientDiv5,
        v.coefficientDiv25,
        v.coefficientDiv125,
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

ParseResult parseSettingsLines(const QStringList &lines, const SettingsBin &start)
{
    ParseResult result{start, 0};
    SettingsBin &v = result.values;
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
    if (!integer([&](qint32 n) { v.chartBackColour = quint32(n); }))
        return result;
    if (!integer([&](qint32 n) { v.chartGridColour = quint32(n); }))
        return result;
    if (!integer([&](qint32 n) { v.chartLineColour = quint32(n); }))
        return result;
    text(v.resultsFileName);
    if (!integer([&](qint32 n) { v.page = n; }))
        return result;
    text(v.coefficientNoDivider);
    text(v.coefficientDiv5);
    text(v.coefficientDiv25);
    text(v.coefficientDiv125);
    text(v.objectName);
    return result;
}

} // namespace settingsbin

SettingsBinFile::SettingsBinFile(OperatorPrompts &prompts) : m_prompts(prompts) { }

QString SettingsBinFile::path() const
{
    return m_workingDirectory + QDir::separator() + FileName;
}

SettingsBin SettingsBinFile::load(const SettingsBin &defaults)
{
    // Read once: a file dialog that later changes the current directory does not move the file.
    m_workingDirectory = QDir::toNativeSeparators(QDir::currentPath());

    const auto lines = textfile::readLines(path(), MaxFileBytes);
    if (!lines) {
        // Nothing under the name (not even a dangling link): a first start, no fault.
        const QFileInfo file(path());
        m_firstStart = !file.exists() && !file.isSymLink();
        if (m_firstStart) {
            qCInfo(lcSettings) << "no" << path() << "yet: the defaults are used";
        } else {
            qCWarning(lcSettings) << "cannot read" << path();
            m_prompts.showMessage(OpenFailedMessage);
        }
        save(defaults);
        return defaults;
    }
    const settingsbin::ParseResult read = settingsbin::parseSettingsLines(*lines, defaults);
    if (!read.ok()) {
        // The message promises every value back at its default, not a mix.
        qCWarning(lcSettings) << path() << "line" << read.failedLine << "is not a number";
        m_prompts.showMessage(ReadFailedMessage);
        save(defaults);
        return defaults;
    }
    return read.values;
}

bool SettingsBinFile::save(const SettingsBin &values)
{
    if (m_workingDirectory.isEmpty())
        return false; // not loaded yet: there is no start-up directory to write to
    if (textfile::writeLines(path(), settingsbin::settingsLines(values)))
        return true;
    qCWarning(lcSettings) << "cannot write" << path();
    m_prompts.showMessage(WriteFailedMessage);
    return false;
}
