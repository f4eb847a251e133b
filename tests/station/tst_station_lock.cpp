#include "station/StationLock.h"

#include "support/FakePrompts.h"
#include "support/FileNodes.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <chrono>
#include <future>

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

    // A station killed between making its lock and writing it, or a disk that was full,
    // leaves a lock that names no process: QLockFile held it for good ("процесс 0").
    // A moment old, it is nobody's; just made, it may be a starting station's.
    void lockThatNamesNoProcess_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty, a minute old") << QByteArray() << 60 << true;
        QTest::newRow("no number, a day old") << QByteArray("station\n") << 86400 << true;
        QTest::newRow("empty, just made") << QByteArray() << 0 << false;
    }

    void lockThatNamesNoProcess()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, ageSeconds);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QFile lock(QDir(dir.path()).filePath(QLatin1String(StationLock::FileName)));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QCOMPARE(lock.write(content), content.size());
        QVERIFY(lock.flush()); // else the close writes and the file is new again
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        lock.close();
        StationLock station(dir.path());
        QCOMPARE(station.take(), taken ? StationLock::Outcome::Taken : StationLock::Outcome::HeldByAnother);
        if (taken) {
            StationLock second(dir.path());
            QCOMPARE(second.take(), StationLock::Outcome::HeldByAnother);
        }
    }

    // A FIFO named station.lock held the start in open() for good (QLockFile reads a
    // lock it finds); a device fed it without end. Anything but a small regular file
    // there is refused at once, named, and left as it is.
    void somethingElseInTheLocksPlaceIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << kind;
        QTest::newRow("huge file") << "huge file";
        QTest::newRow("link to nothing") << "link to nothing";
    }

    void somethingElseInTheLocksPlaceIsRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QLatin1String(StationLock::FileName));
        if (kind == "huge file") {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30)); // sparse
        } else if (kind == "link to nothing") {
            QVERIFY(QFile::link(path + ".target", path));
        } else {
            const filenodes::Made made = filenodes::make(kind, path);
            if (made == filenodes::Made::NotHere)
                QSKIP(qPrintable(filenodes::notHereReason(kind)));
            QCOMPARE(made, filenodes::Made::Yes);
        }
        const QString before = filenodes::kindAt(path);
        auto started = std::async(std::launch::async, [&] {
            QString said;
            QTextStream err(&said);
            FakePrompts prompts;
            StationLock lock(dir.path());
            const std::optional<int> refused = lock.takeForStart(err, &prompts);
            return std::tuple(refused, said.trimmed(), prompts.errors);
        });
        if (started.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            filenodes::releaseFifo(path);
            started.wait();
            QFAIL("the start waited on station.lock");
        }
        const auto [refused, said, boxes] = started.get();
        QCOMPARE(refused, std::optional<int>(1));
        QVERIFY2(said.startsWith("Станция не запускается: на месте её замка «" + path + "»"), qPrintable(said));
        QVERIFY2(said.contains(kind == "huge file"   ? "это не замок станции"
                         : kind == "link to nothing" ? "это ссылка на то, чего нет"
                                                     : "а не обычный файл"),
            qPrintable(said));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(filenodes::kindAt(path), before);
    }
};

QTEST_GUILESS_MAIN(StationLockTest)
#include "tst_station_lock.moc"
