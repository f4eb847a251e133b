/*
 * Puts alarm phases and events into words for the journal and the hook.
 */
#include "AlarmEvent.h"

QString alarmPhaseName(AlarmPhase phase)
{
    switch (phase) {
    case AlarmPhase::Start: return QStringLiteral("start");
    case AlarmPhase::Acknowledge: return QStringLiteral("ack");
    case AlarmPhase::End: return QStringLiteral("end");
    }
    // Without a default case the compiler can warn about an unhandled phase.
    return QString();
}

QString alarmEventLine(const AlarmEvent &event)
{
    // One arg() call fills all three, so a %1 inside the event's text stays literal.
    return QStringLiteral("тревога %1 %2: %3").arg(alarmPhaseName(event.phase), alarmKindName(event.kind), event.text);
}
