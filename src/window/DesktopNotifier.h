#pragma once

#include "alarms/AlarmEvent.h"

#include <QIcon>
#include <QObject>

class QSystemTrayIcon;

// Alarms on the desktop, never as a box that waits: a message from the tray icon
// where the desktop has a tray (Windows, KDE), else through the freedesktop
// notification service (GNOME has no tray). Offscreen, nothing.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    enum class Channel { None, Tray, Notifications };

    // The icon stands in the tray; without one the style's warning sign does.
    explicit DesktopNotifier(QObject *parent = nullptr, const QIcon &icon = QIcon());

    Channel channel() const { return m_channel; }

    // Announces the start of an alarm; other events pass unseen.
    void notify(const AlarmEvent &event);
    // The tray icon is there only while some alarm waits for the operator.
    void setAlarmsWaiting(bool waiting);

signals:
    // The operator clicked the tray icon or its message.
    void activated();

private:
    QSystemTrayIcon *trayIcon();

    Channel m_channel = Channel::None;
    QIcon m_icon;
    QSystemTrayIcon *m_tray = nullptr;
};
