#include "DesktopNotifier.h"

#include "alarms/AlarmPresentation.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

#include <QTimer>

#ifdef STATION_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

constexpr int TrayMessageMs = 15000;
// Ids of notifications that may still be clicked: the service keeps them a while.
constexpr qsizetype SentKept = 64;

#ifdef STATION_HAS_DBUS
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
#endif

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent, const QIcon &icon) : QObject(parent), m_icon(icon)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        useChannel(Channel::Tray);
        return;
    }
#ifdef STATION_HAS_DBUS
    if (QDBusConnection::sessionBus().isConnected()) {
        useChannel(Channel::Notifications);
        return;
    }
#endif
    // Said after start-up, once someone can hear it.
    QTimer::singleShot(0, this, &DesktopNotifier::serviceMissing);
}

DesktopNotifier::DesktopNotifier(Channel channel, QObject *parent) : QObject(parent)
{
    useChannel(channel);
}

void DesktopNotifier::useChannel(Channel channel)
{
    m_channel = channel;
    if (channel == Channel::None) {
        QTimer::singleShot(0, this, &DesktopNotifier::serviceMissing);
        return;
    }
#ifdef STATION_HAS_DBUS
    if (channel != Channel::Notifications)
        return;
    // Connecting happens once, here at start-up; every call is sent without waiting
    // for its answer. The service may be started on demand: asking it who it is
    // starts it, and an error says there is none.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    auto *probe = new QDBusPendingCallWatcher(
        bus.asyncCall(QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("GetServerInformation"))),
        this);
    connect(probe, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError()) {
            m_channel = Channel::None;
            serviceMissing();
        }
    });
#endif
}

void DesktopNotifier::serviceMissing()
{
    if (m_channel != Channel::None || std::exchange(m_unavailableSaid, true))
        return;
    emit unavailable();
}

void DesktopNotifier::notificationSent(uint id)
{
    m_sent.append(id);
    if (m_sent.size() > SentKept)
        m_sent.removeFirst();
}

void DesktopNotifier::actionInvoked(uint id, const QString &action)
{
    // The service tells every program of every click: only ours count.
    if (action == QLatin1String("default") && m_sent.contains(id))
        emit activated();
}

QSystemTrayIcon *DesktopNotifier::trayIcon()
{
    if (!m_tray) {
        if (m_icon.isNull())
            m_icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        m_tray = new QSystemTrayIcon(m_icon, this);
        m_tray->setToolTip(tr("Саморазряд: тревоги"));
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &DesktopNotifier::activated);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit activated();
        });
    }
    return m_tray;
}

void DesktopNotifier::notify(const AlarmEvent &event)
{
    const std::optional<DesktopMessage> message = desktopMessageFor(event);
    if (!message)
        return;
    switch (m_channel) {
    case Channel::None: return;
    case Channel::Tray: {
        QSystemTrayIcon *tray = trayIcon();
        tray->show();
        tray->showMessage(message->title, message->text,
            message->fault ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, TrayMessageMs);
        return;
    }
    case Channel::Notifications: {
#ifdef STATION_HAS_DBUS
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(message->fault ? 2 : 1)}};
        // "default" is the click on the notification itself.
        const QStringList actions{QStringLiteral("default"), tr("Открыть список тревог")};
        call << tr("Саморазряд") << 0u
             << (message->fault ? QStringLiteral("dialog-warning") : QStringLiteral("dialog-information"))
             << message->title << message->text << actions << hints << -1;
        auto *sent = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(sent, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (!reply.isError())
                notificationSent(reply.value());
        });
#endif
        return;
    }
    }
}

void DesktopNotifier::setAlarmsWaiting(bool waiting)
{
    if (m_channel != Channel::Tray)
        return;
    if (waiting)
        trayIcon()->show();
    else if (m_tray)
        m_tray->hide();
}
