/*
 * Converts end reasons to database words and back, and instrument time to whole ticks.
 */
#include "StoreTypes.h"

#include <cmath>

QString endReasonKey(EndReason reason)
{
    switch (reason) {
    case EndReason::Instrument: return QStringLiteral("instrument");
    case EndReason::Stop: return QStringLiteral("stop");
    case EndReason::Unknown: break;
    }
    return QStringLiteral("unknown");
}

std::optional<EndReason> endReasonFromKey(const QString &key)
{
    // Text that matches no key gives nullopt, not Unknown.
    for (EndReason reason : {EndReason::Instrument, EndReason::Stop, EndReason::Unknown}) {
        if (key == endReasonKey(reason))
            return reason;
    }
    return std::nullopt;
}

qint64 instrumentTicks(long double days)
{
    // Rounding absorbs floating-point error: one hour, 1/24 day, gives 28125000.
    return std::llround(days * TicksPerDay);
}
