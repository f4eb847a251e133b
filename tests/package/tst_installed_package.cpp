#include "base/Version.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The package's contents, unpacked by the test fixture that builds it.
QString packageRoot()
{
    // STATION_BINARY_DIR should be an absolute path, because the programs are started from other
    // working directories.
    return QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath(QStringLiteral("package/root"));
}

// As a user runs an installed program: the system's Qt, no library path of the build.
QProcessEnvironment installedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With the build's library path in place, a library missing from the installed system would go
    // unnoticed.
    environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
    // Lets programs that use Qt's GUI start on a machine without a display.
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

const QStringList Programs{"station", "instrument-sim", "station-access-code", "station-report", "station-lab"};

} // namespace

// The programs as the package installs them, run from its unpacked contents.
class InstalledPackageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test leave out the other tests, so a missing
        // package gives one clear message.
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

    // The lab's page from the package: its own files built in, the chart library from
    // the package it depends on.
    void labPageServesFromThePackage()
    {
        QTemporaryDir dir;
        QProcess lab;
        lab.setProcessEnvironment(installedEnvironment());
        lab.start(packageRoot() + QStringLiteral("/usr/bin/station-lab"),
            {QStringLiteral("--store"), dir.filePath(QStringLiteral("archive.sqlite")), QStringLiteral("--port"),
                QStringLiteral("0")});
        QVERIFY(lab.waitForStarted(20000));
        QString output;
        static const QRegularExpression opened(QStringLiteral("http://127.0.0.1:(\\d+)/"));
        QTRY_VERIFY_WITH_TIMEOUT(
            opened.match(output += QString::fromUtf8(lab.readAllStandardOutput())).hasMatch(), 20000);
        const QString port = opened.match(output).captured(1);
        for (const QString &asset : {QStringLiteral("lab.js"), QStringLiteral("dygraph.min.js")}) {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port.toUInt()));
            QVERIFY(socket.waitForConnected(5000));
            socket.write("GET /assets/" + asset.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray answer;
            QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).contains("\r\n\r\n"), 10000);
            QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.left(200).constData());
        }
        lab.terminate();
        QVERIFY(lab.waitForFinished(20000));
        QCOMPARE(lab.exitCode(), 0);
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
        // Both streams arrive as one, so the start message is found whichever of them carries it.
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.start(packageRoot() + QStringLiteral("/usr/bin/station"),
            {QStringLiteral("--headless"), QStringLiteral("--dir"), stationDir});
        QVERIFY(station.waitForStarted(20000));
        QString output;
        // The macro evaluates this expression again and again, and readAll() returns only what is
        // new, hence the appending.
        QTRY_VERIFY_WITH_TIMEOUT(
            (output += QString::fromUtf8(station.readAll())).contains(QStringLiteral("станция запущена")), 20000);
        // The process started as station must by now be running the headless program under the
        // same process number, so the signal below reaches it directly.
        const QString running = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(station.processId()));
        QCOMPARE(running, QFileInfo(headless).canonicalFilePath());

        ::kill(pid_t(station.processId()), SIGTERM);
        QVERIFY(station.waitForFinished(20000));
        // Death by the signal itself would count as a crash exit; a normal exit with 0 shows that
        // the station handled SIGTERM.
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);
        QVERIFY(QFile::exists(stationDir + QStringLiteral("/Settings.bin")));
    }
};

// QProcess works with an application object and its event loop, but no GUI is needed.
QTEST_GUILESS_MAIN(InstalledPackageTest)
#include "tst_installed_package.moc"
