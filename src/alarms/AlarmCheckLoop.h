#pragma once

#include "AlarmMonitor.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The alarms on the event loop: asks for a snapshot every check interval, feeds
// the monitor and announces what happened. The window, the headless station,
// the journal and the hook all listen to the same signals.
class AlarmCheckLoop : public QObject {
    Q_OBJECT

public:
    using SnapshotSource = std::function<StationSnapshot()>;
    using Clock = std::function<AlarmTime()>;
    static constexpr std::chrono::milliseconds DefaultCheckInterval{1000};

    AlarmCheckLoop(const AlarmSettings &settings, SnapshotSource source, QObject *parent = nullptr,
        std::chrono::milliseconds interval = DefaultCheckInterval);

    // A check at once, then one every interval.
    void start();
    void stop();
    void checkNow();

    void acknowledge(AlarmKind kind);
    void acknowledgeAll();

    QList<AlarmEntry> entries() const { return m_monitor.entries(); }
    AlarmMonitor &monitor() { return m_monitor; }
    // Tests set the time; the station uses alarmClockMs() and the system's UTC.
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void alarmEvent(const AlarmEvent &event);
    // After any change of what the operator should see, texts included.
    void entriesChanged(const QList<AlarmEntry> &entries);

private:
    void publish(const QList<AlarmEvent> &events);

    AlarmMonitor m_monitor;
    SnapshotSource m_source;
    Clock m_clock;
    QTimer m_timer;
    QList<AlarmEntry> m_shown;
};
