#pragma once

#include "alarms/AlarmEvent.h"

#include <QIcon>
#include <QObject>

class QSystemTrayIcon;

// Alarms on the desktop, never as a box that waits: a message from the tray icon
// where the desktop has a tray (Windows, KDE), else through the freedesktop
// notification service (GNOME has no tray). A click on the message brings the
// window up with the alarm list. Offscreen, nothing.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    enum class Channel { None, Tray, Notifications };

    // The channel the desktop offers. The icon stands in the tray; without one the
    // style's warning sign does.
    explicit DesktopNotifier(QObject *parent = nullptr, const QIcon &icon = QIcon());
    // On the channel given, whatever the platform (tests).
    DesktopNotifier(Channel channel, QObject *parent);

    Channel channel() const { return m_channel; }

    // Announces the start of an alarm; other events pass unseen.
    void notify(const AlarmEvent &event);
    // The tray icon is there only while some alarm waits for the operator.
    void setAlarmsWaiting(bool waiting);

signals:
    // The operator clicked the tray icon or a message.
    void activated();
    // Neither a tray nor a notification service: said once, when it is known.
    void unavailable();

private slots:
    // The notification service's signal: the operator clicked a notification.
    void actionInvoked(uint id, const QString &action);

private:
    void useChannel(Channel channel);
    QSystemTrayIcon *trayIcon();
    void notificationSent(uint id);
    void serviceMissing();

    Channel m_channel = Channel::None;
    QIcon m_icon;
    QSystemTrayIcon *m_tray = nullptr;
    QList<uint> m_sent; // the service's ids of the notifications shown, newest last
    bool m_unavailableSaid = false;
};
