#include "e2e/station_fixture.h"
#include "support/ShellScripts.h"

#include "support/ProgramRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace e2e;

namespace {

ProgramRun runStation(const QString &workingDirectory, const QStringList &arguments)
{
    ProgramSetup setup;
    setup.workingDirectory = workingDirectory;
    setup.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return runProgram(stationExecutable(), arguments, setup);
}

} // namespace

// The command line of the station executable, seen from outside.
class StationCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station target first (STATION_BINARY_DIR names the build)");
    }

    void answersWithoutTouchingAnyFile_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("toStandardOutput");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << true;
        QTest::newRow("--version") << QStringList{"--version"} << 0 << true;
        QTest::newRow("headless --help") << QStringList{"--headless", "--help"} << 0 << true;
        // Refused command lines exit with 2 and write only to standard error.
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << 2 << false;
        QTest::newRow("headless with an unknown option") << QStringList{"--headless", "-x"} << 2 << false;
        QTest::newRow("a language we do not have") << QStringList{"--lang", "fr"} << 2 << false;
    }

    void answersWithoutTouchingAnyFile()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, toStandardOutput);
        QTemporaryDir dir;
        const ProgramRun run = runStation(dir.path(), arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.isEmpty(), !toStandardOutput);
        QCOMPARE(run.err.isEmpty(), toStandardOutput);
        if (exitCode == 2)
            QVERIFY(run.err.contains(QStringLiteral("--headless")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    void versionNamesTheProgram() { QVERIFY(runStation(QDir::tempPath(), {"--version"}).out.startsWith("station ")); }

    // --dir: the station's files live there, created when missing; the current directory stays clean.
    void keepsItsFilesInTheDirectoryGiven()
    {
        QTemporaryDir dir;
        // Neither level exists yet, and the space shows that the path arrives as one argument.
        const QString stationDir = dir.filePath(QStringLiteral("stations/cell 1"));
        StationProcess station(dir.path());
        QVERIFY(station.start({QStringLiteral("--headless"), QStringLiteral("--dir"), stationDir}));
        QString output;
        // Output is gathered across polls, so a message split between two reads is still found.
        QTRY_VERIFY_WITH_TIMEOUT((output += station.output()).contains(QStringLiteral("станция запущена")), 20000);
        station.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), 20000);
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(QFile::exists(stationDir + QStringLiteral("/Settings.bin")));
        // Lists files only, since the new stations directory is expected here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    }

    // Started from a directory that was deleted under it, the station writes nowhere.
    void refusesAWorkingDirectoryThatIsGone()
    {
        SKIP_WITHOUT_SHELL_SCRIPTS();
        QTemporaryDir dir;
        const QString gone = dir.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QProcess shell;
        shell.setWorkingDirectory(gone);
        shell.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("rmdir \"$PWD\" && exec \"$0\" --headless"), stationExecutable()});
        QVERIFY(shell.waitForFinished(20000));
        QCOMPARE(shell.exitCode(), 1);
        QVERIFY(QString::fromUtf8(shell.readAllStandardError()).contains(QStringLiteral("рабочий каталог")));
        QVERIFY(!QFile::exists(QStringLiteral("/Settings.bin")));
        QVERIFY(!QFile::exists(QStringLiteral("/AccessCode.cfg")));
    }
};

QTEST_GUILESS_MAIN(StationCommandLineTest)
#include "tst_station_command_line.moc"
