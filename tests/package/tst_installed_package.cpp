#include "base/Version.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The package's contents, unpacked by the test fixture that builds it.
QString packageRoot()
{
    return QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath(QStringLiteral("package/root"));
}

// As a user runs an installed program: the system's Qt, no library path of the build.
QProcessEnvironment installedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

ProgramRun runInstalled(const QString &program, const QStringList &arguments)
{
    ProgramSetup setup;
    setup.environment = installedEnvironment();
    setup.workingDirectory = QDir::tempPath();
    return runProgram(packageRoot() + QStringLiteral("/usr/bin/") + program, arguments, setup);
}

const QStringList Programs{"station", "instrument-sim", "station-access-code", "station-report"};

} // namespace

// The programs as the package installs them, run from its unpacked contents.
class InstalledPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo(packageRoot() + QStringLiteral("/usr/bin/station")).isExecutable())
            QFAIL("the package fixture (package.build) has not unpacked the package");
    }

    void everyProgramKnowsItsVersion_data()
    {
        QTest::addColumn<QString>("program");
        for (const QString &program : Programs)
            QTest::newRow(qPrintable(program)) << program;
    }

    void everyProgramKnowsItsVersion()
    {
        QFETCH(QString, program);
        const ProgramRun run = runInstalled(program, {QStringLiteral("--version")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, program + u' ' + QLatin1StringView(StationVersion) + u'\n');
        QVERIFY(QFile::exists(packageRoot() + QStringLiteral("/usr/share/man/man1/") + program + ".1.gz"));
    }

    void reportExplainsItself()
    {
        const ProgramRun run = runInstalled(QStringLiteral("station-report"), {QStringLiteral("--help")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(QStringLiteral("--pdf")), qPrintable(run.out));
        QCOMPARE(run.err, QString());
    }

    // `station --headless` finds the headless station where the package puts it, away
    // from the programs run by hand, and that one runs until told to stop.
    void headlessStationRunsFromWhereThePackagePutsIt()
    {
        const QString headless = packageRoot() + QStringLiteral("/usr/libexec/station/station-headless");
        QVERIFY(QFileInfo(headless).isExecutable());
        QVERIFY(!QFile::exists(packageRoot() + QStringLiteral("/usr/bin/station-headless")));

        QTemporaryDir dir;
        const QString stationDir = dir.filePath(QStringLiteral("cell1"));
        QProcess station;
        station.setProcessEnvironment(installedEnvironment());
        station.setWorkingDirectory(dir.path());
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.start(packageRoot() + QStringLiteral("/usr/bin/station"),
            {QStringLiteral("--headless"), QStringLiteral("--dir"), stationDir});
        QVERIFY(station.waitForStarted(20000));
        QString output;
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(station.readAll())).contains(QStringLiteral("станция запущена")), 20000);
        const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(station.processId()));
        QCOMPARE(running, QFileInfo(headless).canonicalFilePath());

        ::kill(pid_t(station.processId()), SIGTERM);
        QVERIFY(station.waitForFinished(20000));
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(QFile::exists(stationDir + QStringLiteral("/Settings.bin")));
    }
};

QTEST_GUILESS_MAIN(InstalledPackageTest)
#include "tst_installed_package.moc"
