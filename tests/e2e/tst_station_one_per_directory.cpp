#include "e2e/station_fixture.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace e2e;

namespace {

constexpr int Timeout = 30000;

QStringList journalLines(const QString &directory)
{
    QFile file(QDir(directory).filePath("station.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList arguments(bool headless)
{
    return headless ? QStringList{"--headless"} : QStringList{};
}

} // namespace

// Two stations in one directory each rewrote the results file with the log they had
// loaded: of 33 measurements the file kept 21. The second start is refused, a
// station that was killed holds nobody back, and station-report reads beside one.
class StationOnePerDirectoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station first (STATION_BINARY_DIR names the build)");
    }

    void secondStartIsRefused_data()
    {
        QTest::addColumn<bool>("firstHeadless");
        QTest::addColumn<bool>("secondHeadless");
        QTest::newRow("two headless") << true << true;
        QTest::newRow("the window twice") << false << false;
        QTest::newRow("the window, then headless") << false << true;
        QTest::newRow("headless, then the window") << true << false;
    }

    void secondStartIsRefused()
    {
        QFETCH(bool, firstHeadless);
        QFETCH(bool, secondHeadless);
        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 1")));
        QVERIFY(textfile::writeLines(
            dir.filePath("Settings.bin"), settingsLines("127.0.88.50", false, results, QStringLiteral("Cell 1"))));

        StationProcess first(dir.path());
        QVERIFY(first.start(arguments(firstHeadless)));
        QTRY_VERIFY_WITH_TIMEOUT(journalLines(dir.path()).filter(" станция запущена").size() == 1, Timeout);

        StationProcess second(dir.path());
        QVERIFY(second.start(arguments(secondHeadless)));
        QString said;
        QTRY_VERIFY_WITH_TIMEOUT((said += second.output()).contains("уже работает станция"), Timeout);
        QVERIFY2(said.contains(QStringLiteral("В каталоге %1 уже работает станция (процесс %2")
                                   .arg(QDir::toNativeSeparators(dir.path()))
                                   .arg(first.pid())),
            qPrintable(said));
        if (!secondHeadless)
            second.send(SIGTERM); // the box waits for the operator
        QTRY_VERIFY_WITH_TIMEOUT(!second.running(), Timeout);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(first.running());
        QCOMPARE(journalLines(dir.path()).filter(" станция запущена").size(), 1);

        // Reading needs no lock.
        QProcess report;
        report.setWorkingDirectory(dir.path());
        report.start(QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath("src/station-report"), {"--list"});
        QVERIFY(report.waitForFinished(Timeout));
        QVERIFY2(report.exitCode() == 0, report.readAllStandardError().constData());

        // Once the first has stopped, the directory is free again.
        QTRY_VERIFY_WITH_TIMEOUT(first.catches(SIGTERM), Timeout);
        first.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!first.running(), Timeout);
        StationProcess third(dir.path());
        QVERIFY(third.start({"--headless"}));
        QTRY_VERIFY_WITH_TIMEOUT(journalLines(dir.path()).filter(" станция запущена").size() == 2, Timeout);
        QVERIFY(third.running());
    }

    // Killed, a station leaves its lock file behind; the next start takes it over.
    void killedStationHoldsNobodyBack()
    {
        QTemporaryDir dir;
        QVERIFY(textfile::writeLines(dir.filePath("Settings.bin"), settingsLines("127.0.88.51", false)));
        StationProcess first(dir.path());
        QVERIFY(first.start({"--headless"}));
        QTRY_VERIFY_WITH_TIMEOUT(journalLines(dir.path()).filter(" станция запущена").size() == 1, Timeout);
        first.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!first.running(), Timeout);
        QVERIFY(QFile::exists(dir.filePath("station.lock")));

        StationProcess second(dir.path());
        QVERIFY(second.start({"--headless"}));
        QTRY_VERIFY_WITH_TIMEOUT(journalLines(dir.path()).filter(" станция запущена").size() == 2, Timeout);
        QVERIFY(second.running());
        QVERIFY(!second.output().contains("уже работает"));
    }
};

QTEST_GUILESS_MAIN(StationOnePerDirectoryTest)
#include "tst_station_one_per_directory.moc"
