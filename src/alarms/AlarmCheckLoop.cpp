#include "AlarmCheckLoop.h"

AlarmCheckLoop::AlarmCheckLoop(
    const AlarmSettings &settings, SnapshotSource source, QObject *parent, std::chrono::milliseconds interval)
    : QObject(parent), m_monitor(settings), m_source(std::move(source)), m_clock([] {
          return AlarmTime{alarmClockMs(), QDateTime::currentDateTimeUtc()};
      })
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &AlarmCheckLoop::checkNow);
}

void AlarmCheckLoop::start()
{
    m_timer.start();
    checkNow();
}

void AlarmCheckLoop::stop()
{
    m_timer.stop();
}

void AlarmCheckLoop::checkNow()
{
    publish(m_monitor.check(m_source(), m_clock()));
}

void AlarmCheckLoop::acknowledge(AlarmKind kind)
{
    publish(m_monitor.acknowledge(kind, m_clock()));
}

void AlarmCheckLoop::acknowledgeAll()
{
    publish(m_monitor.acknowledgeAll(m_clock()));
}

void AlarmCheckLoop::publish(const QList<AlarmEvent> &events)
{
    for (const AlarmEvent &event : events)
        emit alarmEvent(event);
    QList<AlarmEntry> now = m_monitor.entries();
    if (now != m_shown) {
        m_shown = std::move(now);
        emit entriesChanged(m_shown);
    }
}
