#include "window/DesktopNotifier.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#ifdef STATION_HAS_DBUS
#include <QDBusConnection>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// The desktop's notification service as freedesktop.org defines it, enough
// to see what the station sends and to click a notification.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList actions;
    QString summary;
    uint nextId = 41;

public slots:
    uint Notify(const QString &, uint, const QString &, const QString &title, const QString &, const QStringList &sent,
        const QVariantMap &, int)
    {
        summary = title;
        actions = sent;
        return ++nextId;
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

signals:
    void ActionInvoked(uint id, const QString &action);
};

AlarmEvent started(AlarmKind kind)
{
    AlarmEvent event;
    event.kind = kind;
    event.phase = AlarmPhase::Start;
    event.text = QStringLiteral("Нет связи с прибором дольше 10 мин");
    return event;
}

} // namespace

// The freedesktop notifications on a session bus of the test's own: the default
// action is sent, a click on the station's notification (and only on its own) brings
// the window up, and a desktop with no service says so once.
class DesktopNotifierTest : public QObject {
    Q_OBJECT

    QProcess m_bus;
    FakeNotifications m_service;

private slots:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is missing: scripts/install-deps.sh installs it");
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // Before the service is there: the probe fails, said once; the banner is left.
    void noServiceIsSaidOnce()
    {
        DesktopNotifier notifier(DesktopNotifier::Channel::Notifications, nullptr);
        QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
        QTRY_COMPARE(unavailable.size(), 1);
        QCOMPARE(notifier.channel(), DesktopNotifier::Channel::None);
        notifier.notify(started(AlarmKind::LinkLost)); // nothing to send it to, nothing fails

        DesktopNotifier nothing(DesktopNotifier::Channel::None, nullptr);
        QSignalSpy none(&nothing, &DesktopNotifier::unavailable);
        QTRY_COMPARE(none.size(), 1);
    }

    void clickOnTheNotificationBringsTheWindowUp()
    {
        QDBusConnection desktop =
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("desktop"));
        QVERIFY(desktop.registerObject(
            Path, &m_service, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(desktop.registerService(Service));

        DesktopNotifier notifier(DesktopNotifier::Channel::Notifications, nullptr);
        QSignalSpy unavailable(&notifier, &DesktopNotifier::unavailable);
        QSignalSpy activated(&notifier, &DesktopNotifier::activated);
        notifier.notify(started(AlarmKind::LinkLost));
        QTRY_COMPARE(
            m_service.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Открыть список тревог")}));
        QCOMPARE(m_service.summary, QStringLiteral("Саморазряд: тревога"));
        const uint ours = m_service.nextId;

        // Another program's notification clicked: not ours.
        emit m_service.ActionInvoked(ours + 100, QStringLiteral("default"));
        emit m_service.ActionInvoked(ours, QStringLiteral("default"));
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(notifier.channel(), DesktopNotifier::Channel::Notifications);
        QCOMPARE(unavailable.size(), 0);
        desktop.unregisterService(Service);
        desktop.unregisterObject(Path);
    }
};

#else
// A build without Qt's D-Bus has no notification service to speak to.
class DesktopNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void withoutDBus() { QSKIP("built without Qt D-Bus"); }
};
#endif

QTEST_MAIN(DesktopNotifierTest)
#include "tst_desktop_notifier.moc"
