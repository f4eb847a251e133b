#include "AlarmHook.h"

#include "CommandProcesses.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString utcText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

} // namespace

bool HookRun::outputTruncated() const
{
    return outputBytes > AlarmHook::OutputLimit;
}

// A queue limit below 1 is raised to 1, because post() checks the limit before it enqueues and
// would otherwise refuse every event.
AlarmHook::AlarmHook(const QStringList &command, std::chrono::milliseconds timeout, const QString &stationDirectory,
    QObject *parent, int queueLimit)
    : QObject(parent),
      m_command(command),
      m_timeout(timeout),
      m_stationDirectory(stationDirectory),
      m_queueLimit(qMax(1, queueLimit))
{
    if (!m_command.isEmpty()) {
        m_program = QDir::fromNativeSeparators(m_command.front());
        // With the station directory /srv/st, hooks/run.sh becomes /srv/st/hooks/run.sh; a bare
        // run.sh is left as it is, to be searched for in PATH.
        if (m_program.contains(u'/') && QDir::isRelativePath(m_program))
            m_program = QDir(m_stationDirectory).absoluteFilePath(m_program);
    }
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Set before the kill, so that the finished() handler can tell this end from a crash.
        m_timedOut = true;
        killRun();
    });
}

AlarmHook::~AlarmHook()
{
    m_queue.clear();
    if (m_process) {
        // Signals are cut before the kill, so this end is not reported as a run. The process is a
        // child object and is deleted along with this one.
        m_process->disconnect(this);
        killRun();
    }
}

QProcessEnvironment AlarmHook::environment(
    const AlarmEvent &event, const QString &stationDirectory, const QProcessEnvironment &base)
{
    QProcessEnvironment result = base;
    result.insert(QStringLiteral("STATION_ALARM_KIND"), alarmKindName(event.kind));
    result.insert(QStringLiteral("STATION_ALARM_EVENT"), alarmPhaseName(event.phase));
    result.insert(QStringLiteral("STATION_ALARM_SEVERITY"),
        isGoodNews(event.kind) ? QStringLiteral("info") : QStringLiteral("fault"));
    result.insert(QStringLiteral("STATION_ALARM_TEXT"), event.text);
    result.insert(QStringLiteral("STATION_ALARM_TIME"), utcText(event.time));
    result.insert(QStringLiteral("STATION_ALARM_STARTED"), utcText(event.startedAt));
    result.insert(QStringLiteral("STATION_OBJECT"), event.objectName);
    result.insert(QStringLiteral("STATION_DIR"), QDir::toNativeSeparators(stationDirectory));
    return result;
}

void AlarmHook::post(const AlarmEvent &event)
{
    if (!isConfigured())
        return;
    // The limit counts waiting events, not the running one: with a limit of 2, one runs, two wait
    // and a fourth is dropped. Only the first drop is announced here; finishRun() gives the total
    // once the queue is empty.
    if (m_queue.size() >= m_queueLimit) {
        if (m_dropped++ == 0)
            emit problem(QStringLiteral("Команда оповещения не успевает: очередь событий заполнена (предел %1), "
                                        "новые события ей не передаются.")
                             .arg(m_queueLimit));
        return;
    }
    m_queue.enqueue(event);
    startNext();
}

void AlarmHook::startNext()
{
    if (m_process || m_queue.isEmpty())
        return;
    m_run = HookRun{};
    m_run.event = m_queue.dequeue();
    m_timedOut = false;

    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(m_program);
    process->setArguments(m_command.mid(1));
    process->setWorkingDirectory(m_stationDirectory);
    process->setProcessEnvironment(
        environment(m_run.event, m_stationDirectory, QProcessEnvironment::systemEnvironment()));
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // So that a timeout also ends whatever the command started.
    commandprocesses::prepare(*process);
    connect(process, &QProcess::readyReadStandardOutput, this, &AlarmHook::collectOutput);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finishRun(HookRun::Outcome::FailedToStart, -1);
    });
    connect(process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (m_timedOut)
            finishRun(HookRun::Outcome::TimedOut, exitCode);
        else if (status == QProcess::CrashExit)
            finishRun(HookRun::Outcome::Crashed, exitCode);
        else
            finishRun(exitCode == 0 ? HookRun::Outcome::Succeeded : HookRun::Outcome::ExitedWithError, exitCode);
    });
    m_deadline.start(m_timeout);
    process->start();
}

void AlarmHook::collectOutput()
{
    if (!m_process)
        return;
    // Read everything, keep the head: a command that prints without end neither
    // stalls on a full pipe nor fills the station's memory.
    const QByteArray chunk = m_process->readAllStandardOutput();
    // With 10 bytes of room and a chunk of 25, 10 are kept but all 25 are counted;
    // outputTruncated() relies on that full count.
    const qint64 room = OutputLimit - qMin<qint64>(m_run.outputBytes, OutputLimit);
    if (room > 0)
        m_run.output += QString::fromLocal8Bit(chunk.left(room));
    m_run.outputBytes += chunk.size();
}

void AlarmHook::killRun()
{
    if (!m_process)
        return;
    commandprocesses::endAll(*m_process);
}

// Looks for a more exact reason than the process's own message, which is the fallback. The file is
// examined after the failure, as it is by then.
QString AlarmHook::startFailure(const QString &processError) const
{
    if (m_program.contains(u'/')) {
        const QFileInfo file(m_program);
        if (!file.exists())
            return QStringLiteral("файл не найден");
        if (!file.isFile() || !file.isExecutable())
            return QStringLiteral("нет права на выполнение");
    } else if (QStandardPaths::findExecutable(m_program).isEmpty()) {
        return QStringLiteral("программа не найдена в PATH");
    }
    return processError;
}

void AlarmHook::finishRun(HookRun::Outcome outcome, int exitCode)
{
    if (!m_process)
        return;
    m_deadline.stop();
    // Picks up output that arrived after the last read signal. It has to come before m_process is
    // cleared, as collectOutput() reads through it.
    collectOutput();
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);

    m_run.outcome = outcome;
    m_run.exitCode = exitCode;
    const QString program = QDir::toNativeSeparators(m_program);
    switch (outcome) {
    case HookRun::Outcome::Succeeded: break;
    case HookRun::Outcome::ExitedWithError:
        m_run.error = QStringLiteral("Команда оповещения %1 завершилась с кодом %2").arg(program).arg(exitCode);
        break;
    case HookRun::Outcome::Crashed:
        m_run.error = QStringLiteral("Команда оповещения %1 завершилась аварийно").arg(program);
        break;
    case HookRun::Outcome::TimedOut:
        m_run.error = QStringLiteral("Команда оповещения %1 не закончила работу за %2 с и остановлена")
                          .arg(program, QLocale().toString(double(m_timeout.count()) / 1000.0));
        break;
    case HookRun::Outcome::FailedToStart:
        m_run.error = QStringLiteral("Команда оповещения %1 не запускается: %2")
                          .arg(program, startFailure(process->errorString()));
        break;
    }
    // Deferred, because this usually runs inside a signal of that very process.
    process->deleteLater();

    // A copy, because a slot on finished() may call post(); with m_process already null that
    // starts the next run at once and resets m_run.
    const HookRun run = m_run;
    report(run);
    emit finished(run);

    if (!m_queue.isEmpty()) {
        // Not from inside the finished process's own signal.
        QMetaObject::invokeMethod(this, &AlarmHook::startNext, Qt::QueuedConnection);
    } else if (m_dropped > 0) {
        emit problem(QStringLiteral("Команде оповещения не передано событий: %1.").arg(m_dropped));
        // Back to zero, so that the next overflow is announced again.
        m_dropped = 0;
    }
}

// Reports changes of state, not single runs: three timeouts in a row give one problem, a crash
// after them a second, and the next success gives recovered() with a count of 4.
void AlarmHook::report(const HookRun &run)
{
    if (run.outcome == HookRun::Outcome::Succeeded) {
        if (m_failing)
            emit recovered(QStringLiteral("Команда оповещения снова выполняется успешно (неудачных запусков: %1).")
                               .arg(m_failedRuns));
        m_failing.reset();
        m_failedRuns = 0;
        return;
    }
    ++m_failedRuns;
    // While nothing is failing the optional is empty and equals no outcome, so the first failure
    // always gets through.
    if (m_failing == run.outcome)
        return;
    m_failing = run.outcome;
    emit problem(run.error + QStringLiteral(". Такие ошибки больше не сообщаются до успешного запуска."));
}
