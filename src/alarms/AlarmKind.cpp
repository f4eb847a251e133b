#include "AlarmKind.h"

QString alarmKindName(AlarmKind kind)
{
    switch (kind) {
    case AlarmKind::LinkLost: return QStringLiteral("link_lost");
    case AlarmKind::NoMeasurement: return QStringLiteral("no_measurement");
    case AlarmKind::ResultsNotSaved: return QStringLiteral("results_not_saved");
    case AlarmKind::MemoryOverflow: return QStringLiteral("memory_overflow");
    case AlarmKind::MemoryNearlyFull: return QStringLiteral("memory_80_percent");
    case AlarmKind::VerdictReject: return QStringLiteral("verdict_reject");
    case AlarmKind::VerdictFinal: return QStringLiteral("verdict_final");
    case AlarmKind::TestEnded: return QStringLiteral("test_ended");
    }
    return QString();
}

std::optional<AlarmKind> alarmKindFromName(const QString &name)
{
    for (AlarmKind kind : AllAlarmKinds) {
        // The match is exact and case-sensitive: "Link_Lost" gives nullopt.
        if (alarmKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}
