#pragma once

#include "AlarmEvent.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <optional>

class QProcess;

// One run of the alarm command, handed to the journal.
struct HookRun {
    enum class Outcome { Succeeded, ExitedWithError, Crashed, TimedOut, FailedToStart };

    AlarmEvent event;
    Outcome outcome = Outcome::Succeeded;
    int exitCode = 0;
    QString output; // the first OutputLimit bytes of stdout and stderr together
    qint64 outputBytes = 0; // everything the command printed
    QString error; // why it did not run or did not finish, Russian; empty on success

    bool outputTruncated() const;
};

// Runs the lab's alarm command once for each alarm event: a program with its
// arguments as a list (never through a shell), the event in environment
// variables (STATION_ALARM_*, STATION_OBJECT, STATION_DIR), in the station's
// directory, with nothing on standard input. One run at a time; the others queue.
// Nothing here waits: a command that cannot start, fails or hangs shows up later
// as a signal, and the first of a series of failures is reported, the rest only
// counted until a run succeeds again.
class AlarmHook : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype OutputLimit = 64 * 1024;
    static constexpr int DefaultQueueLimit = 64;

    // An empty command runs nothing. A relative program path with a directory in
    // it is taken from the station's directory; a bare name is looked up in PATH.
    AlarmHook(const QStringList &command, std::chrono::milliseconds timeout, const QString &stationDirectory,
        QObject *parent = nullptr, int queueLimit = DefaultQueueLimit);
    // A command still running is killed; queued events are dropped.
    ~AlarmHook() override;

    bool isConfigured() const { return !m_command.isEmpty(); }
    // Queues the event, or drops it when the queue is full (the oldest events are
    // kept: they are the starts the later events refer to).
    void post(const AlarmEvent &event);
    bool isRunning() const { return m_process != nullptr; }
    qsizetype queued() const { return m_queue.size(); }

    static QProcessEnvironment environment(
        const AlarmEvent &event, const QString &stationDirectory, const QProcessEnvironment &base);

signals:
    void finished(const HookRun &run);
    void problem(const QString &text);
    void recovered(const QString &text);

private:
    void startNext();
    void collectOutput();
    void finishRun(HookRun::Outcome outcome, int exitCode);
    void killRun();
    QString startFailure(const QString &processError) const;
    void report(const HookRun &run);

    QStringList m_command;
    QString m_program;
    std::chrono::milliseconds m_timeout;
    QString m_stationDirectory;
    int m_queueLimit;

    QQueue<AlarmEvent> m_queue;
    QProcess *m_process = nullptr;
    HookRun m_run;
    bool m_timedOut = false;
    QTimer m_deadline;

    std::optional<HookRun::Outcome> m_failing; // the kind of failure reported last
    int m_failedRuns = 0;
    int m_dropped = 0;
};
