#include "DesktopNotifier.h"

#include "alarms/AlarmPresentation.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

#ifdef STATION_HAS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace {

constexpr int TrayMessageMs = 15000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent, const QIcon &icon) : QObject(parent), m_icon(icon)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_channel = Channel::Tray;
        return;
    }
#ifdef STATION_HAS_DBUS
    // Connecting happens once, here at start-up; every notification is sent
    // without waiting for its answer.
    if (QDBusConnection::sessionBus().isConnected())
        m_channel = Channel::Notifications;
#endif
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
        call << tr("Саморазряд") << 0u
             << (message->fault ? QStringLiteral("dialog-warning") : QStringLiteral("dialog-information"))
             << message->title << message->text << QStringList() << hints << -1;
        QDBusConnection::sessionBus().asyncCall(call);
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
