#pragma once

#include <QString>

#include <array>
#include <optional>

// What can go wrong in an unattended test, and the news that also needs a person: a
// verdict that became final, a test the instrument ended. The order is the order of
// importance in lists.
enum class AlarmKind {
    LinkLost,
    NoMeasurement,
    ResultsNotSaved,
    MemoryOverflow,
    MemoryNearlyFull,
    VerdictReject,
    VerdictFinal,
    TestEnded,
};

constexpr std::array AllAlarmKinds{AlarmKind::LinkLost, AlarmKind::NoMeasurement, AlarmKind::ResultsNotSaved,
    AlarmKind::MemoryOverflow, AlarmKind::MemoryNearlyFull, AlarmKind::VerdictReject, AlarmKind::VerdictFinal,
    AlarmKind::TestEnded};
constexpr int AlarmKindCount = int(AllAlarmKinds.size());

constexpr int alarmIndex(AlarmKind kind)
{
    return int(kind);
}

// News, not a fault (severity "info"): shown green; everything else is a fault, shown red.
constexpr bool isGoodNews(AlarmKind kind)
{
    return kind == AlarmKind::TestEnded || kind == AlarmKind::VerdictFinal;
}

// The kind's name in Station.ini and in the hook's environment: "link_lost", ...
QString alarmKindName(AlarmKind kind);
std::optional<AlarmKind> alarmKindFromName(const QString &name);
