#include "AlarmSystem.h"

#include "AlarmSettings.h"

AlarmSystem::AlarmSystem(const QString &stationDirectory, AlarmCheckLoop::SnapshotSource source, QObject *parent,
    std::chrono::milliseconds checkInterval)
    : QObject(parent)
{
    LoadedAlarmSettings loaded = loadAlarmSettings(stationIniPath(stationDirectory));
    m_settings = loaded.settings;
    m_settingsProblems = loaded.problems;
    m_service = new AlarmCheckLoop(m_settings, std::move(source), this, checkInterval);
    m_hook = new AlarmHook(m_settings.alarmCommand, m_settings.hookTimeout, stationDirectory, this);

    connect(m_service, &AlarmCheckLoop::alarmEvent, this, [this](const AlarmEvent &event) {
        emit journalLine(alarmEventLine(event));
        m_hook->post(event);
    });
    connect(m_hook, &AlarmHook::finished, this, [this](const HookRun &run) {
        if (const QString line = hookOutputLine(run); !line.isEmpty())
            emit journalLine(line);
    });
    connect(m_hook, &AlarmHook::problem, this, &AlarmSystem::journalLine);
    connect(m_hook, &AlarmHook::recovered, this, &AlarmSystem::journalLine);
}

void AlarmSystem::start()
{
    for (const QString &problem : std::as_const(m_settingsProblems))
        emit journalLine(problem);
    m_service->start();
}

void AlarmSystem::setSettings(const AlarmSettings &settings)
{
    const QStringList command = m_settings.alarmCommand;
    const std::chrono::milliseconds timeout = m_settings.hookTimeout;
    m_settings = settings;
    m_settings.alarmCommand = command;
    m_settings.hookTimeout = timeout;
    m_service->monitor().setSettings(m_settings);
}

QString hookOutputLine(const HookRun &run)
{
    QString output = run.output;
    while (output.endsWith(u'\n') || output.endsWith(u'\r'))
        output.chop(1);
    if (output.isEmpty())
        return QString();
    // The head of what a chatty command printed: its first lines, at most so many
    // characters, and how much there was.
    QStringList lines = output.split(u'\n');
    bool cut = run.outputTruncated() || lines.size() > HookOutputLines;
    lines = lines.mid(0, HookOutputLines);
    QString shown = lines.join(u'\n');
    if (shown.size() > HookOutputCharacters) {
        shown.truncate(HookOutputCharacters);
        cut = true;
    }
    QString line = QStringLiteral("Команда оповещения (%1 %2) вывела: %3")
                       .arg(alarmPhaseName(run.event.phase), alarmKindName(run.event.kind), shown);
    if (cut)
        line += QStringLiteral(" … (показано начало, всего байт: %1)").arg(run.outputBytes);
    return line;
}
