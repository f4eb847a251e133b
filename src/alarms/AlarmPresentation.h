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
    QString text; // the alarm's text, with " (окончена)" or " (квитирована)"
    QString more; // " (+2)": how many more the list holds; kept whole when the text is cut
    QString detail; // for the tooltip, after the text; may be empty
    friend bool operator==(const AlarmBannerView &, const AlarmBannerView &) = default;
};

// The order the operator sees the alarms in, on the banner and in the list: faults
// whose condition holds and that wait, newest first; then the finished test; then
// faults that ended but wait, newest first; then acknowledged faults whose condition
// still holds. An old ended fault thus never hides a newer "Тест завершён".
QList<AlarmEntry> alarmsInDisplayOrder(const QList<AlarmEntry> &entries);

// A station condition that is no alarm yet but needs the operator now (a results
// file that does not save): it stands after the waiting faults, before the rest.
struct BannerNotice {
    QString text;
    QString detail;
    friend bool operator==(const BannerNotice &, const BannerNotice &) = default;
};

// The first of the display order, or the notice where it comes first.
AlarmBannerView alarmBannerView(const QList<AlarmEntry> &entries, const std::optional<BannerNotice> &notice = {});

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
