#pragma once

#include "AlarmCheckLoop.h"
#include "AlarmHook.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The station's alarms in one piece, from the [alarms] section of Station.ini in
// the station's directory: the checks, the alarm command, and one line of text for
// everything the journal and standard output should record. The window adds its
// banner and list to the service's signals; the headless station prints the lines.
class AlarmSystem : public QObject {
    Q_OBJECT

public:
    AlarmSystem(const QString &stationDirectory, AlarmCheckLoop::SnapshotSource source, QObject *parent = nullptr,
        std::chrono::milliseconds checkInterval = AlarmCheckLoop::DefaultCheckInterval);

    // Reports what was wrong in Station.ini, then checks at once and every interval.
    void start();

    AlarmCheckLoop &service() { return *m_service; }
    AlarmHook &hook() { return *m_hook; }
    const AlarmSettings &settings() const { return m_settings; }
    // Conditions and thresholds changed on the window; the command stays as loaded.
    void setSettings(const AlarmSettings &settings);
    QStringList settingsProblems() const { return m_settingsProblems; }

signals:
    void journalLine(const QString &line);

private:
    AlarmSettings m_settings;
    QStringList m_settingsProblems;
    AlarmCheckLoop *m_service = nullptr;
    AlarmHook *m_hook = nullptr;
};

// What of a command's output one event puts into the journal: the first lines, and
// never more characters than this; beyond, the line says how many bytes there were.
inline constexpr int HookOutputLines = 20;
inline constexpr int HookOutputCharacters = 2000;

// The journal's line for a run of the alarm command that printed something;
// empty when it printed nothing.
QString hookOutputLine(const HookRun &run);
