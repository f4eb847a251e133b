#include "e2e/station_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

namespace {

// systemd's end of sd_notify: a datagram socket whose path the service finds in
// NOTIFY_SOCKET, each message one datagram such as "READY=1".
class NotifySocket {
public:
    explicit NotifySocket(const QString &path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
            return;
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~NotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool open() const { return m_fd >= 0; }
    // Every message received so far.
    QStringList messages()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            m_messages += QString::fromUtf8(buffer, got).split(u'\n', Qt::SkipEmptyParts);
        }
        return m_messages;
    }
    int count(const QString &message) { return int(messages().count(message)); }

private:
    QString m_path;
    int m_fd = -1;
    QStringList m_messages;
};

} // namespace

// The services tell systemd they are ready and, while they work, ping its watchdog; on
// SIGTERM they say they stop. Run by hand (no NOTIFY_SOCKET) they say nothing.
class ServiceNotifyTest : public QObject {
    Q_OBJECT

private slots:
    void readyThenWatchdogThenStopping_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("headless station")
            << QStringLiteral("src/station-headless") << QStringList{QStringLiteral("--dir")};
        QTest::newRow("lab page") << QStringLiteral("src/station-lab")
                                  << QStringList{
                                         QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--store")};
    }
    void readyThenWatchdogThenStopping()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const QString executable = QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath(program);
        if (!QFileInfo(executable).isExecutable())
            QFAIL("build the programs first (STATION_BINARY_DIR names the build)");
        QTemporaryDir dir;
        NotifySocket socket(dir.filePath(QStringLiteral("notify")));
        QVERIFY(socket.open());
        QProcess service;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), dir.filePath(QStringLiteral("notify")));
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("1000000"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        service.setProcessEnvironment(environment);
        service.setStandardOutputFile(QProcess::nullDevice());
        service.start(executable, arguments << dir.filePath(QStringLiteral("station")));
        QVERIFY(service.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(socket.count(QStringLiteral("READY=1")), 1, 20000);
        // A ping at least every half interval while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(socket.count(QStringLiteral("WATCHDOG=1")) >= 3, 10000);
        ::kill(pid_t(service.processId()), SIGTERM);
        QVERIFY(service.waitForFinished(20000));
        QCOMPARE(service.exitCode(), 0);
        QCOMPARE(socket.count(QStringLiteral("STOPPING=1")), 1);
        QVERIFY(socket.messages().indexOf(QStringLiteral("READY=1")) <
            socket.messages().indexOf(QStringLiteral("WATCHDOG=1")));
    }
};

QTEST_GUILESS_MAIN(ServiceNotifyTest)
#include "tst_service_notify.moc"
