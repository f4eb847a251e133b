#include "station/StationLock.h"

#include "support/FakePrompts.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/wait.h>
#include <unistd.h>

// One station per directory; a lock left by a killed station holds nobody back.
class StationLockTest : public QObject {
    Q_OBJECT

private slots:
    void secondStationIsRefusedAndTheFirstsLockGoesWithIt()
    {
        QTemporaryDir dir;
        {
            StationLock first(dir.path());
            QCOMPARE(first.take(), StationLock::Outcome::Taken);
            StationLock second(dir.path());
            QCOMPARE(second.take(), StationLock::Outcome::HeldByAnother);
            QVERIFY2(second.text().contains(QStringLiteral("В каталоге %1 уже работает станция (процесс %2")
                                                .arg(dir.path())
                                                .arg(QCoreApplication::applicationPid())),
                qPrintable(second.text()));
            QVERIFY(second.text().contains(QStringLiteral("Вторая станция в том же каталоге не запускается")));
        }
        StationLock after(dir.path());
        QCOMPARE(after.take(), StationLock::Outcome::Taken);
    }

    // The window's second start: the message on standard error and in a box, exit 1.
    void refusalIsSaidOnStandardErrorAndInABox()
    {
        QTemporaryDir dir;
        StationLock first(dir.path());
        QString quiet;
        QTextStream none(&quiet);
        QCOMPARE(first.takeForStart(none), std::nullopt);
        QVERIFY(quiet.isEmpty());
        QString said;
        QTextStream err(&said);
        FakePrompts prompts;
        StationLock second(dir.path());
        QCOMPARE(second.takeForStart(err, &prompts), std::optional<int>(1));
        QCOMPARE(said.trimmed(), second.text().trimmed());
        QCOMPARE(prompts.errors, QStringList{second.translatedText()});
        QVERIFY(prompts.errors.front().contains("уже работает станция"));
    }

    // A station killed with SIGKILL leaves its lock file; the next start takes it over,
    // however long ago that was, and also when its process number runs another program.
    void lockOfAKilledStationIsTakenOver_data()
    {
        QTest::addColumn<bool>("pidReused");
        QTest::newRow("its process is gone") << false;
        QTest::newRow("its process number runs another program") << true;
    }

    void lockOfAKilledStationIsTakenOver()
    {
        QFETCH(bool, pidReused);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QLatin1String(StationLock::FileName));
        qint64 pid = 0;
        QProcess other;
        const auto stopOther = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        if (pidReused) {
            other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
            QVERIFY(other.waitForStarted());
            pid = other.processId();
        } else {
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(0);
            ::waitpid(child, nullptr, 0);
            pid = child;
        }
        QFile lock(path);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
            QSysInfo::machineHostName().toUtf8() + "\n");
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        lock.close();

        StationLock station(dir.path());
        QCOMPARE(station.take(), StationLock::Outcome::Taken);
    }

    // Held for months, a lock never goes stale by its age while its station lives.
    void aLiveStationsLockNeverGoesStale()
    {
        QTemporaryDir dir;
        StationLock first(dir.path());
        QCOMPARE(first.take(), StationLock::Outcome::Taken);
        QFile lock(QDir(dir.path()).filePath(QLatin1String(StationLock::FileName)));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addDays(-90), QFileDevice::FileModificationTime));
        lock.close();
        StationLock second(dir.path());
        QCOMPARE(second.take(), StationLock::Outcome::HeldByAnother);
    }
};

QTEST_GUILESS_MAIN(StationLockTest)
#include "tst_station_lock.moc"
