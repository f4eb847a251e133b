#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class OperatorPrompts;

// The operator's preferences and the current task, as the 17 lines of
// Settings.bin keep them. Field order is the file's line order.
struct SettingsBin {
    QString serverAddress; // Edit_Server_IP
    bool autoConnect = false; // CheckBoxAutoConnect
    int voltageRange = 0; // ComboBoxURange, -1: none
    QString endVoltage = QStringLiteral("1"); // EditDCHSelfEndU
    QString endTime = QStringLiteral("1"); // EditDCHSelfEndT
    int endTimeUnit = 2; // ComboBoxDCHSelfEndT, "ч"; -1: none
    bool chartPoints = false; // CheckBoxChartCHDCHPoins
    quint32 chartBackColour = 0x000000;
    quint32 chartGridColour = 0x808080;
    quint32 chartLineColour = 0x00FF00;
    QString resultsFileName;
    int page = 1; // PageControl
    QString coefficientNoDivider = QStringLiteral("1"); // Edit_UScale
    QString coefficientDiv5 = QStringLiteral("1"); // Edit_UScale5
    QString coefficientDiv25 = QStringLiteral("1"); // Edit_UScale25
    QString coefficientDiv125 = QStringLiteral("1"); // Edit_UScale125
    QString objectName; // EditOBJName

    friend bool operator==(const SettingsBin &, const SettingsBin &) = default;
};

namespace settingsbin {

inline constexpr int LineCount = 17;

// Texts unchanged, flags "1"/"0", indexes and colours as signed decimals.
QStringList settingsLines(const SettingsBin &values);

struct ParseResult {
    SettingsBin values; // every line before the failing one applied
    int failedLine = 0; // 1-based line that should hold an integer and does not; 0: none
    bool ok() const { return failedLine == 0; }
};

// Applies the lines in file order over `start`; a missing line reads as empty,
// lines after the 17th are ignored. Stops at the first integer line that fails.
ParseResult parseSettingsLines(const QStringList &lines, const SettingsBin &start);

// A decimal integer within 32 bits: optional minus sign, digits, blanks around allowed.
std::optional<qint32> parseInteger(const QString &text);

} // namespace settingsbin

// Settings.bin in the directory that was current at start-up, read once and
// rewritten whole (atomically) at the moments the window decides.
class SettingsBinFile {
public:
    explicit SettingsBinFile(OperatorPrompts &prompts);

    // Reads the working directory and the file. Returns the values to apply: the
    // file's, or after any failure (reported, then written back) `defaults`. No file
    // at all is a first start, no failure: the defaults are written without a word.
    SettingsBin load(const SettingsBin &defaults);
    // The last load found no file.
    bool firstStart() const { return m_firstStart; }
    // A write failure is reported here; false tells the caller nothing was written.
    bool save(const SettingsBin &values);

    QString workingDirectory() const { return m_workingDirectory; }
    QString path() const;

    // 17 lines of a few characters each. A text line is kept whole however long
    // (a pasted text), but 1 MiB is 30 times a text field's 32,767-character
    // default, and a field showing a line of a million characters already takes
    // a second to lay out. A larger file is no settings file: an open failure,
    // like a FIFO or a device.
    static constexpr qint64 MaxFileBytes = qint64(1) << 20;

    static const QString FileName;
    static const QString OpenFailedMessage;
    static const QString ReadFailedMessage;
    static const QString WriteFailedMessage;

private:
    OperatorPrompts &m_prompts;
    QString m_workingDirectory;
    bool m_firstStart = false;
};
