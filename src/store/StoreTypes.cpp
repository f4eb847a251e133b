#include "StoreTypes.h"

#include <cmath>
#include <initializer_list>

namespace {

template<typename Enum> std::optional<Enum> fromKey(const QString &key, std::initializer_list<Enum> all, auto keyOf)
{
    for (Enum value : all) {
        if (key == keyOf(value))
            return value;
    }
    return std::nullopt;
}

} // namespace

QString endReasonKey(EndReason reason)
{
    switch (reason) {
    case EndReason::Instrument: return QStringLiteral("instrument");
    case EndReason::Stop: return QStringLiteral("stop");
    case EndReason::Lost: return QStringLiteral("lost");
    case EndReason::Unknown: break;
    }
    return QStringLiteral("unknown");
}

std::optional<EndReason> endReasonFromKey(const QString &key)
{
    return fromKey(key, {EndReason::Instrument, EndReason::Stop, EndReason::Unknown, EndReason::Lost}, endReasonKey);
}

qint64 instrumentTicks(long double days)
{
    // Rounding absorbs floating-point error: one hour, 1/24 day, gives 28125000.
    return std::llround(days * TicksPerDay);
}

QString verdictKey(StoredVerdict verdict)
{
    switch (verdict) {
    case StoredVerdict::Pass: return QStringLiteral("pass");
    case StoredVerdict::Warning: return QStringLiteral("warning");
    case StoredVerdict::Fail: return QStringLiteral("fail");
    case StoredVerdict::None: break;
    }
    return QStringLiteral("none");
}

std::optional<StoredVerdict> verdictFromKey(const QString &key)
{
    return fromKey(
        key, {StoredVerdict::None, StoredVerdict::Pass, StoredVerdict::Warning, StoredVerdict::Fail}, verdictKey);
}

QString linkStateKey(LinkState state)
{
    switch (state) {
    case LinkState::Live: return QStringLiteral("live");
    case LinkState::Lost: return QStringLiteral("lost");
    case LinkState::Never: break;
    }
    return QStringLiteral("never");
}

std::optional<LinkState> linkStateFromKey(const QString &key)
{
    return fromKey(key, {LinkState::Never, LinkState::Live, LinkState::Lost}, linkStateKey);
}

bool StationStatus::sameBut(const StationStatus &other) const
{
    return link == other.link && testRunning == other.testRunning && alarmsWaiting == other.alarmsWaiting &&
        alarmKinds == other.alarmKinds && lastFrameUtc.isValid() == other.lastFrameUtc.isValid();
}

QString eventKindKey(StoreEventKind kind)
{
    switch (kind) {
    case StoreEventKind::AlarmStart: return QStringLiteral("alarm_start");
    case StoreEventKind::AlarmAck: return QStringLiteral("alarm_ack");
    case StoreEventKind::AlarmEnd: return QStringLiteral("alarm_end");
    case StoreEventKind::Journal: break;
    }
    return QStringLiteral("journal");
}

std::optional<StoreEventKind> eventKindFromKey(const QString &key)
{
    return fromKey(key,
        {StoreEventKind::AlarmStart, StoreEventKind::AlarmAck, StoreEventKind::AlarmEnd, StoreEventKind::Journal},
        eventKindKey);
}
