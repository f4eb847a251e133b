#include "AlarmPresentation.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Lower ranks first.
int rank(const AlarmEntry &entry)
{
    if (entry.status == AlarmStatus::Active)
        return isGoodNews(entry.kind) ? 1 : 0;
    if (entry.status == AlarmStatus::Ended)
        return isGoodNews(entry.kind) ? 1 : 2;
    // Acknowledged: a fault still holding stays on the banner, the news is seen.
    return isGoodNews(entry.kind) ? 4 : 3;
}

} // namespace

QList<AlarmEntry> alarmsInDisplayOrder(const QList<AlarmEntry> &entries)
{
    QList<AlarmEntry> ordered = entries;
    std::stable_sort(ordered.begin(), ordered.end(), [](const AlarmEntry &a, const AlarmEntry &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a.startedAt > b.startedAt;
    });
    return ordered;
}

AlarmBannerView alarmBannerView(const QList<AlarmEntry> &entries, const std::optional<BannerNotice> &notice)
{
    const QList<AlarmEntry> ordered = alarmsInDisplayOrder(entries);
    AlarmBannerView view;
    if (notice && (ordered.isEmpty() || rank(ordered.front()) > 0)) {
        view.look = AlarmBannerView::Look::Fault;
        view.text = notice->text;
        view.detail = notice->detail;
        if (!ordered.isEmpty())
            view.more = QStringLiteral(" (+%1)").arg(ordered.size());
        return view;
    }
    if (ordered.isEmpty() || rank(ordered.front()) == 4)
        return view;
    const AlarmEntry &shown = ordered.front();
    switch (rank(shown)) {
    case 0:
    case 2: view.look = AlarmBannerView::Look::Fault; break;
    case 1: view.look = AlarmBannerView::Look::GoodNews; break;
    default: view.look = AlarmBannerView::Look::Acknowledged; break;
    }
    view.text = shown.windowText();
    if (shown.status == AlarmStatus::Ended)
        view.text += QCoreApplication::translate("AlarmPresentation", " (окончена)");
    else if (shown.status == AlarmStatus::Acknowledged)
        view.text += QCoreApplication::translate("AlarmPresentation", " (квитирована)");
    const qsizetype others = ordered.size() - 1 + (notice ? 1 : 0);
    if (others > 0)
        view.more = QStringLiteral(" (+%1)").arg(others);
    if (notice)
        view.detail = notice->text;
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
