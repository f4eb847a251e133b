#pragma once

#include "AlarmEvent.h"
#include "AlarmSettings.h"
#include "StationSnapshot.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <optional>

// An alarm's words: Russian for the journal and the alarm command, and in the
// window's language (the same while no translation is installed).
struct AlarmWording {
    QString text;
    QString shown;
};

// The moment of a check: the monotonic clock measures durations, the wall clock
// (UTC) only stamps the events.
struct AlarmTime {
    qint64 monotonicMs = 0;
    QDateTime utc;
};

// The alarms as a plain state machine, fed with a snapshot of the station at
// each check. An alarm starts once when its condition begins, stays latched until
// the operator acknowledges it, and ends when its condition is gone; it starts
// again only after its condition ended and began anew. Durations are measured
// from the first check that saw a state, so a condition is found at most one
// check interval late.
class AlarmMonitor {
public:
    explicit AlarmMonitor(const AlarmSettings &settings = {});

    // A condition switched off ends like any other; new thresholds count from
    // the states already seen.
    void setSettings(const AlarmSettings &settings) { m_settings = settings; }
    const AlarmSettings &settings() const { return m_settings; }

    QList<AlarmEvent> check(const StationSnapshot &snapshot, const AlarmTime &now);

    // Nothing happens to an alarm that is not latched or already acknowledged.
    QList<AlarmEvent> acknowledge(AlarmKind kind, const AlarmTime &now);
    QList<AlarmEvent> acknowledgeAll(const AlarmTime &now);

    // Every alarm the operator still has to see, most important first.
    QList<AlarmEntry> entries() const;
    std::optional<AlarmEntry> entry(AlarmKind kind) const;

private:
    struct Slot {
        bool holds = false; // the condition, as of the last check
        std::optional<AlarmEntry> entry; // empty: nothing to show
    };

    void track(const StationSnapshot &snapshot, qint64 now);
    std::optional<AlarmWording> condition(AlarmKind kind, const StationSnapshot &snapshot, qint64 now) const;
    AlarmEvent event(AlarmKind kind, AlarmPhase phase, const AlarmTime &now) const;
    Slot &slot(AlarmKind kind) { return m_slots[std::size_t(alarmIndex(kind))]; }
    const Slot &slot(AlarmKind kind) const { return m_slots[std::size_t(alarmIndex(kind))]; }

    AlarmSettings m_settings;
    std::array<Slot, AlarmKindCount> m_slots{};
    QString m_objectName;

    std::optional<qint64> m_linkLostSince;
    std::optional<qint64> m_testRunningSince;
    std::optional<qint64> m_saveFailingSince;
    bool m_heard = false;
    bool m_testWasRunning = false;
    bool m_testSeenRunning = false; // since the last test's end was told
    std::optional<AlarmWording> m_testEnded; // its text while the finished test waits for a person
};

// The monotonic clock of the checks, in milliseconds; the session stamps
// lastMeasurementMs with it.
qint64 alarmClockMs();
