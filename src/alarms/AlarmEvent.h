#pragma once

#include "AlarmKind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// What happens to an alarm: it starts when its condition begins, the operator
// acknowledges it, and it ends when its condition is gone.
enum class AlarmPhase { Start, Acknowledge, End };

// "start", "ack", "end": the names in the hook's environment and the journal.
QString alarmPhaseName(AlarmPhase phase);

struct AlarmEvent {
    AlarmKind kind = AlarmKind::LinkLost;
    AlarmPhase phase = AlarmPhase::Start;
    QDateTime time; // UTC
    qint64 monotonicMs = 0;
    QString text; // Russian: the journal's and the alarm command's
    QString objectName;
    QDateTime startedAt; // UTC, when this alarm began
    QString shownText; // the text in the window's language; empty: as `text`
    QString windowText() const { return shownText.isEmpty() ? text : shownText; }
};

// One line for the journal (which stamps it with its time): phase, kind, text.
QString alarmEventLine(const AlarmEvent &event);

// An alarm the operator still has to see: latched until acknowledged, shown
// while its condition holds.
enum class AlarmStatus {
    Active, // condition holds, not acknowledged
    Acknowledged, // condition holds, acknowledged
    Ended, // condition gone, not acknowledged yet
};

struct AlarmEntry {
    AlarmKind kind = AlarmKind::LinkLost;
    AlarmStatus status = AlarmStatus::Active;
    QString text;
    QDateTime startedAt; // UTC
    std::optional<QDateTime> acknowledgedAt;
    std::optional<QDateTime> endedAt;
    int occurrences = 1; // starts since it was last acknowledged and ended
    QString shownText; // the text in the window's language; empty: as `text`
    QString windowText() const { return shownText.isEmpty() ? text : shownText; }
    friend bool operator==(const AlarmEntry &, const AlarmEntry &) = default;
};
