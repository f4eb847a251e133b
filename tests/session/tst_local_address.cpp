#include "session/LocalAddressWatcher.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class LocalAddressTest : public QObject {
    Q_OBJECT

private slots:
    void resolvesWithoutWaiting()
    {
        LocalAddressWatcher watcher(nullptr, QStringLiteral("localhost"));
        QSignalSpy lookedUp(&watcher, &LocalAddressWatcher::lookedUp);
        watcher.start();
        QCOMPARE(watcher.address(), QString()); // nothing yet: start() does not wait for the answer
        QVERIFY(lookedUp.wait(30000));
        QCOMPARE(watcher.address(), QStringLiteral("127.0.0.1"));
    }

    void unresolvedNameGivesNoAddress()
    {
        LocalAddressWatcher watcher(nullptr, QStringLiteral("no such host!"));
        QSignalSpy lookedUp(&watcher, &LocalAddressWatcher::lookedUp);
        watcher.start();
        QVERIFY(lookedUp.wait(30000));
        QCOMPARE(watcher.address(), QString());
    }

    void looksUpAgain()
    {
        LocalAddressWatcher watcher(nullptr, QStringLiteral("localhost"), 50ms);
        QSignalSpy lookedUp(&watcher, &LocalAddressWatcher::lookedUp);
        watcher.start();
        QTRY_VERIFY_WITH_TIMEOUT(lookedUp.size() >= 3, 30000);
        QCOMPARE(lookedUp.last().at(0).toString(), QStringLiteral("127.0.0.1"));
    }

    void ownHostNameByDefault()
    {
        LocalAddressWatcher watcher;
        QSignalSpy lookedUp(&watcher, &LocalAddressWatcher::lookedUp);
        watcher.start();
        QVERIFY(lookedUp.wait(30000));
        // Whatever the machine's name resolves to, it is an IPv4 address or nothing.
        const QString address = watcher.address();
        QVERIFY2(address.isEmpty() || address.count(QLatin1Char('.')) == 3, qPrintable(address));
    }
};

QTEST_GUILESS_MAIN(LocalAddressTest)
#include "tst_local_address.moc"
