#include "e2e/station_fixture.h"

#include "InstrumentServer.h"

#include "base/TextFile.h"
#include "support/FileNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;

namespace {

constexpr int Timeout = 30000;

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

qsizetype measurementLines(const QString &journal)
{
    return fileLines(journal).filter(QStringLiteral(" измерение записано: ")).size();
}

// The headless station with its standard output in a pipe of the test's own, which
// the test reads, stops reading or closes as a reader would.
class HeadlessOnAPipe {
public:
    explicit HeadlessOnAPipe(const QString &directory)
    {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            qFatal("no pipe");
        m_process.setWorkingDirectory(directory);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QDir(directory).filePath(QStringLiteral("stderr.txt")));
        const int writeEnd = m_pipe[1];
        // After QProcess has set up the child's channels: standard output is the pipe.
        m_process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    }
    ~HeadlessOnAPipe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        closeReader();
        if (m_pipe[1] >= 0)
            ::close(m_pipe[1]);
    }

    bool start()
    {
        m_process.start(stationExecutable(), {QStringLiteral("--headless")});
        const bool started = m_process.waitForStarted(10000);
        ::close(m_pipe[1]); // the station holds the only writing end
        m_pipe[1] = -1;
        return started;
    }
    // What waits in the pipe, read without waiting.
    QByteArray read()
    {
        QByteArray bytes;
        char buffer[65536];
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        for (ssize_t got; (got = ::read(m_pipe[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, got);
        return bytes;
    }
    void closeReader()
    {
        if (m_pipe[0] >= 0)
            ::close(m_pipe[0]);
        m_pipe[0] = -1;
    }
    QProcess &process() { return m_process; }
    void terminate() const { ::kill(pid_t(m_process.processId()), SIGTERM); }

private:
    QProcess m_process;
    int m_pipe[2] = {-1, -1};
};

} // namespace

// Nothing the station's surroundings do may hang it: not a FIFO or a device named
// Station.ini, not a reader of its standard output that has gone or never reads.
class StationHangsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station first (STATION_BINARY_DIR names the build)");
    }

    // Station.ini that is a FIFO hung the window, the headless station and
    // station-report --list in open() (SIGTERM ignored); a device was read without
    // end. Each starts with the defaults, says why once, and stops on SIGTERM.
    void stationIniThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("headless");
        for (const char *kind : {"fifo", "link to device"}) {
            QTest::addRow("%s, headless", kind) << kind << true;
            QTest::addRow("%s, window", kind) << kind << false;
        }
    }

    void stationIniThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, headless);
        QTemporaryDir dir;
        QVERIFY(textfile::writeLines(dir.filePath("Settings.bin"), settingsLines("127.0.88.40", false)));
        const QString ini = dir.filePath("Station.ini");
        const filenodes::Made made = filenodes::make(kind, ini);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);
        const auto releaseFifo = qScopeGuard([&] { filenodes::releaseFifo(ini); });

        StationProcess station(dir.path());
        QVERIFY(station.start(headless ? QStringList{"--headless"} : QStringList{}));
        const QString journal = dir.filePath("station.log");
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(journal).filter(" станция запущена").size() == 1, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(station.catches(SIGTERM), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(fileLines(journal).filter("Station.ini").filter("не прочитан").size() >= 1, Timeout);
        station.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), Timeout);
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(filenodes::kindAt(ini), kind.startsWith("link to ") ? kind.mid(8) : kind);

        if (!headless)
            return;
        QProcess report;
        report.setWorkingDirectory(dir.path());
        report.start(QDir(qEnvironmentVariable("STATION_BINARY_DIR")).filePath("src/station-report"), {"--list"});
        QVERIFY2(report.waitForFinished(Timeout), "station-report --list waited for Station.ini");
        QCOMPARE(report.exitCode(), 1);
        const QString err = QString::fromUtf8(report.readAllStandardError());
        QVERIFY2(err.contains("Station.ini» не прочитан: это "), qPrintable(err));
    }

    // The reader of the headless station's standard output exits: the station died of
    // SIGPIPE. Now it goes on, the journal says so once, and SIGTERM ends it cleanly.
    void standardOutputsReaderExits()
    {
        QTemporaryDir dir;
        InstrumentServer instrument(fastInstrument("127.0.88.41"));
        QVERIFY(instrument.listen());
        prepare(dir, "127.0.88.41");
        HeadlessOnAPipe station(dir.path());
        QVERIFY(station.start());
        const QString journal = dir.filePath("station.log");
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read += station.read()).contains(" измерение записано: "), Timeout);
        station.closeReader();
        const qsizetype before = measurementLines(journal);
        QTRY_VERIFY_WITH_TIMEOUT(measurementLines(journal) > before + 50, Timeout);
        QCOMPARE(station.process().state(), QProcess::Running);
        QCOMPARE(fileLines(journal).filter("стандартный вывод закрыт (его читатель вышел)").size(), 1);
        station.terminate();
        QVERIFY(station.process().waitForFinished(Timeout));
        QCOMPARE(station.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.process().exitCode(), 0);
    }

    // Nobody reads the headless station's standard output: the journal stopped after
    // 64 KB and SIGTERM hung. Now the pipe loses lines, the journal none.
    void standardOutputNobodyReads()
    {
        QTemporaryDir dir;
        InstrumentServer instrument(fastInstrument("127.0.88.42"));
        QVERIFY(instrument.listen());
        prepare(dir, "127.0.88.42");
        HeadlessOnAPipe station(dir.path());
        QVERIFY(station.start());
        const QString journal = dir.filePath("station.log");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(journal).size() > 256 * 1024, Timeout * 2);
        QCOMPARE(station.process().state(), QProcess::Running);
        station.terminate();
        QVERIFY2(station.process().waitForFinished(Timeout), "SIGTERM hung");
        QCOMPARE(station.process().exitCode(), 0);
        const QStringList lines = fileLines(journal);
        QCOMPARE(lines.filter("стандартный вывод не принимает строки").size(), 1);
        QVERIFY2(lines.filter(QRegularExpression("на стандартный вывод не выведено строк: \\d+$")).size() == 1,
            qPrintable(lines.mid(lines.size() - 5).join(u'\n')));
        QCOMPARE(lines.filter("сигнал 15: станция останавливается").size(), 1);
        QVERIFY(station.read().size() <= 1024 * 1024);
    }

private:
    // A test that runs fast: a measurement every instrument second at 600 times
    // real time, delivered as fast as the station takes them.
    static SimOptions fastInstrument(const char *address)
    {
        SimOptions options = instrumentOptions(address);
        options.framesPerSecond = 500;
        options.speed = 600;
        options.instrument.measurePeriodSeconds = 1;
        options.instrument.testAtPowerUpSeconds = 864000;
        return options;
    }

    static void prepare(const QTemporaryDir &dir, const char *address)
    {
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 1")));
        QVERIFY(textfile::writeLines(
            dir.filePath("Settings.bin"), settingsLines(address, true, results, QStringLiteral("Cell 1"))));
    }
};

QTEST_GUILESS_MAIN(StationHangsTest)
#include "tst_station_hangs.moc"
