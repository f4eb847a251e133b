#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class OperatorPrompts;
class ResultsLog;
struct StationState;

// The results file: the log written whole on every save, read at start-up, and
// chosen by the operator. A failure leaves the log and the file name as they were.
// Saves that keep failing are one episode, until a save succeeds: it shows one
// message, naming the file, the system's reason and when it began.
class ResultsFile {
public:
    ResultsFile(StationState &state, ResultsLog &log, OperatorPrompts &prompts);

    // Writes the whole log to the results file; nothing without a name. The file is
    // replaced atomically, so a failed save leaves the previous complete file.
    void save();
    // Replaces the log by the file's lines; nothing without a name.
    void load();
    // The "Файл..." button: choose a file, then start the log anew in it. While the
    // save fails, the file chosen takes the log as it stands instead, and the
    // measurements the instrument still holds follow it; a cancelled choice then
    // keeps the failing file, so nothing is acknowledged that was not kept.
    void chooseFile();
    enum class Outcome {
        Logged, // appended and saved
        AlreadyLogged, // the log's last line already holds it: a resend of one saved before
        NoResultsFile, // nothing to log it in; the instrument may forget it
        NotSaved, // the save failed: the line is taken back out, the instrument keeps it
    };
    // A new stored measurement: one line when a file is chosen, then a save.
    // Redrawing the chart is the caller's.
    Outcome appendMeasurement(long double days, double volts);
    // The last save failed and nothing has been saved since; not once the name is
    // gone (STOP, the test's end), as nothing is saved then.
    bool saveFailing() const;
    // The failing save's reason in the window's language, and when the episode began.
    QString failureReason() const { return m_failureReason; }
    QDateTime failingSince() const { return m_failingSince; }

    // A line is about 22 bytes: one measurement a minute fills 116 MB in ten
    // years, so this holds two decades. Reading a file at the limit takes about
    // 1.5 GB, its encoded text kept for the saves 0.25 GB more; twice the limit
    // would ask for more than an office PC may have.
    static constexpr qint64 MaxFileBytes = qint64(256) << 20;

    static const QString SaveFailedMessage;
    // The lines after SaveFailedMessage: the file, the reason, since when.
    static const QString SaveFailedDetail;
    static const QString LoadFailedMessage;
    static const QString DialogTitle;
    static const QString DialogFilter;

private:
    bool keepUnloadedFile(const QString &path);
    bool write();
    const QByteArray &encodedLog();

    StationState &m_state;
    ResultsLog &m_log;
    OperatorPrompts &m_prompts;
    // A file that exists but could not be read holds measurements the log does
    // not: the first save moves it aside instead of overwriting it.
    QString m_backupPendingFor;
    bool m_saveFailing = false;
    QString m_failingPath; // the file the episode is about
    QString m_failureReason;
    QDateTime m_failingSince;
    // The log's first m_encodedLines lines as the file holds them, while its
    // rewrite count stays m_encodedAt: a save of a grown log encodes only the new
    // lines, not a long test's whole log again.
    QByteArray m_encoded;
    qsizetype m_encodedLines = 0;
    quint64 m_encodedAt = 0;
};

// The first free name of "name.bak", "name.1.bak", "name.2.bak", ... beside `path`.
QString freeBackupName(const QString &path);
