/*
 * Turns alarm entries and events into the words and look that the operator sees. The banner picks
 * one entry by priority, then adds its status and the number of other entries; a desktop message
 * is built from a single event. No state is kept between calls, so a caller passes the whole entry
 * list each time.
 */
#include "AlarmPresentation.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// An ended alarm still waits: being over does not mean that it was seen.
bool waiting(const AlarmEntry &entry)
{
    return entry.status != AlarmStatus::Acknowledged;
}

} // namespace

AlarmBannerView alarmBannerView(const QList<AlarmEntry> &entries)
{
    auto first = [&](auto wanted) { return std::find_if(entries.begin(), entries.end(), wanted); };
    AlarmBannerView view;
    // Up to three searches, each from the start of the list: a waiting fault, then anything
    // waiting, which by then can only be good news, then an acknowledged fault.
    auto shown = first([](const AlarmEntry &e) { return waiting(e) && !isGoodNews(e.kind); });
    if (shown != entries.end()) {
        view.look = AlarmBannerView::Look::Fault;
    } else if (shown = first([](const AlarmEntry &e) { return waiting(e); }); shown != entries.end()) {
        view.look = AlarmBannerView::Look::GoodNews;
    } else if (shown = first([](const AlarmEntry &e) { return !isGoodNews(e.kind); }); shown != entries.end()) {
        view.look = AlarmBannerView::Look::Acknowledged;
    } else {
        // The list is empty or holds only an acknowledged finished test; the view stays hidden,
        // with no text.
        return view;
    }
    view.text = shown->windowText();
    if (shown->status == AlarmStatus::Ended)
        view.text += QCoreApplication::translate("AlarmPresentation", " (окончена)");
    else if (shown->status == AlarmStatus::Acknowledged)
        view.text += QCoreApplication::translate("AlarmPresentation", " (квитирована)");
    // The number covers every other entry, acknowledged ones included.
    if (entries.size() > 1)
        view.text += QStringLiteral(" (+%1)").arg(entries.size() - 1);
    return view;
}

QString alarmStatusText(AlarmStatus status)
{
    switch (status) {
    case AlarmStatus::Active: return QCoreApplication::translate("AlarmPresentation", "не квитирована");
    case AlarmStatus::Acknowledged: return QCoreApplication::translate("AlarmPresentation", "квитирована");
    case AlarmStatus::Ended: return QCoreApplication::translate("AlarmPresentation", "окончена, не квитирована");
    }
    return QString();
}

std::optional<DesktopMessage> desktopMessageFor(const AlarmEvent &event)
{
    if (event.phase != AlarmPhase::Start)
        return std::nullopt;
    DesktopMessage message;
    message.fault = !isGoodNews(event.kind);
    message.title = message.fault ? QCoreApplication::translate("AlarmPresentation", "Саморазряд: тревога")
                                  : QCoreApplication::translate("AlarmPresentation", "Саморазряд");
    message.text = event.objectName.isEmpty()
        ? event.windowText()
        : QCoreApplication::translate("AlarmPresentation", "%1\nОбъект: %2").arg(event.windowText(), event.objectName);
    return message;
}
