#pragma once

#include "AlarmEvent.h"

#include <QList>
#include <QString>

#include <optional>

// What the window shows of the alarms, decided here so the widgets only paint it.
struct AlarmBannerView {
    enum class Look {
        Hidden, // nothing the operator has not seen
        Fault, // red: a fault waits for acknowledgement
        GoodNews, // green: the finished test waits for acknowledgement
        Acknowledged, // faults acknowledged whose conditions still hold
    };
    Look look = Look::Hidden;
    QString text;
    friend bool operator==(const AlarmBannerView &, const AlarmBannerView &) = default;
};

// The first alarm that waits, faults before good news, in the monitor's order of
// importance; " (+2)" says how many more the list holds.
AlarmBannerView alarmBannerView(const QList<AlarmEntry> &entries);

// "не квитирована", "квитирована", "окончена, не квитирована".
QString alarmStatusText(AlarmStatus status);

// A desktop notification for an event: only a start is announced; its end and
// acknowledgement are the window's and the journal's.
struct DesktopMessage {
    QString title;
    QString text;
    bool fault = true;
};
std::optional<DesktopMessage> desktopMessageFor(const AlarmEvent &event);
