#include "e2e/station_fixture.h"

#include "InstrumentServer.h"

#include "base/TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <numeric>

using namespace e2e;

namespace {

constexpr int Timeout = 20000;

// A fresh working directory with its Settings.bin; the station started in it.
struct StationRun {
    QTemporaryDir dir;
    std::unique_ptr<StationProcess> station;

    explicit StationRun(const QStringList &settings)
    {
        if (!settings.isEmpty())
            textfile::writeLines(dir.filePath(QStringLiteral("Settings.bin")), settings);
        station = std::make_unique<StationProcess>(dir.path());
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    std::optional<QStringList> settings() const { return textfile::readLines(path("Settings.bin")); }
};

// The instrument-sim executable, listening before the station comes.
class SimulatorProcess {
public:
    bool start(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
        m_process.start(simulatorExecutable(), arguments);
        return m_process.waitForStarted(10000);
    }
    QString output() const { return QString::fromUtf8(m_output); }
    ~SimulatorProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// The station executable as the operator runs it, against an instrument over
// loopback: what it does on its own, seen only from outside.
class StationBlackBoxTest : public QObject {
    Q_OBJECT

private:
    // Each runs against both forms of the station: the window, and the headless one.
    static void bothForms()
    {
        QTest::addColumn<QStringList>("form");
        QTest::newRow("window") << QStringList{};
        QTest::newRow("headless") << QStringList{QStringLiteral("--headless")};
    }

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty() || simulatorExecutable().isEmpty())
            QFAIL("build the station and instrument-sim targets first (STATION_BINARY_DIR names the build)");
    }

    void connectsAfterAboutThreeSecondsAndAnswersEveryValidFrame_data() { bothForms(); }
    // With auto-connect on, the first attempt waits for the watchdog and one
    // reconnect period; from then on exactly the checksum-valid frames are
    // answered, one control frame each, split and noisy ones included.
    void connectsAfterAboutThreeSecondsAndAnswersEveryValidFrame()
    {
        QFETCH(QStringList, form);
        SimOptions options = instrumentOptions("127.0.70.1");
        options.framesPerSecond = 50;
        options.faults.splitFrames = true;
        options.faults.splitPauseMs = 3;
        options.faults.noiseBytes = 12;
        options.faults.badChecksumEvery = 5;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());
        QSignalSpy connected(&instrument, &InstrumentServer::stationConnected);

        StationRun run(settingsLines(QStringLiteral("127.0.70.1"), true));
        QVERIFY(run.station->start(form));
        QVERIFY(connected.wait(Timeout));
        const qint64 firstConnectionMs = run.station->sinceStartMs();
        qInfo("first connection %lld ms after the station was started", firstConnectionMs);
        QVERIFY2(
            firstConnectionMs >= 2500 && firstConnectionMs <= 6000, qPrintable(QString::number(firstConnectionMs)));

        const InstrumentServer::WireCounts &counts = instrument.counts();
        QTRY_VERIFY_WITH_TIMEOUT(counts.validFramesSent >= 100, Timeout);
        instrument.setTelemetryPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.allSent(), Timeout);
        // Well before the watchdog would give the link up: every answer is in.
        QTRY_COMPARE_WITH_TIMEOUT(counts.controlFramesReceived, counts.validFramesSent, 2000);
        QVERIFY(counts.framesSent > counts.validFramesSent);
        QCOMPARE(counts.bytesSkipped, quint64(0));
        QCOMPARE(counts.connections, quint64(1));
        // Nothing unasked: once the station has gone, every byte it sent is in.
        QSignalSpy disconnected(&instrument, &InstrumentServer::stationDisconnected);
        run.station->send(SIGTERM);
        QVERIFY(disconnected.wait(Timeout));
        QCOMPARE(counts.controlFramesReceived, counts.validFramesSent);
        qInfo("%llu frames sent, %llu valid, %llu answered", counts.framesSent, counts.validFramesSent,
            counts.controlFramesReceived);
    }

    void storedRecordsLoggedOnceAndInOrder_data() { bothForms(); }
    // A test that runs on the instrument since before the station started: the
    // station keeps the results file the settings name, logs every stored record
    // once and in order, and lets the file go once the instrument is done.
    void storedRecordsLoggedOnceAndInOrder()
    {
        QFETCH(QStringList, form);
        SimulatorProcess simulator;
        QVERIFY(simulator.start({"--address", "127.0.70.2", "--speed", "1200", "--period", "60", "--start-test", "6000",
            "--rate", "20", "--seed", "5"}));
        QTRY_VERIFY_WITH_TIMEOUT(simulator.output().contains("listening on 127.0.70.2:5003"), Timeout);

        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 7")));
        StationRun run(settingsLines(QStringLiteral("127.0.70.2"), true, results, QStringLiteral("Cell 7")));
        QVERIFY(run.station->start(form));

        static const QRegularExpression ended(
            QStringLiteral("test ended by time after [0-9.]+ s: (\\d+) measurements"));
        QTRY_VERIFY_WITH_TIMEOUT(ended.match(simulator.output()).hasMatch(), Timeout);
        const int taken = ended.match(simulator.output()).captured(1).toInt();
        QCOMPARE(taken, 6000 / 60 + 1);
        QTRY_COMPARE_WITH_TIMEOUT(readResults(results).days.size(), taken, Timeout);

        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QCOMPARE(reading.header, resultsHeader("Cell 7"));
        QList<int> expected(taken);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, 60), expected);
        for (const double volts : reading.volts)
            QVERIFY2(volts > 12.5 && volts < 12.7, qPrintable(QString::number(volts)));

        // The instrument idle with its memory empty: the file name and the Object
        // name are gone, and the settings written at the end say so.
        const auto letGo = [&run] {
            QFile journal(run.path("station.log"));
            return journal.open(QIODevice::ReadOnly) &&
                QString::fromUtf8(journal.readAll())
                    .contains(QStringLiteral(" тест завершён: файл результатов закрыт"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(letGo(), Timeout);
        run.station->send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!run.station->running(), Timeout);
        QCOMPARE(run.station->exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.station->exitCode(), 0);
        // The station gone, nothing more can come.
        QCOMPARE(readResults(results).days.size(), taken);
        const auto settings = run.settings();
        QVERIFY(settings);
        QCOMPARE(settings->size(), 17);
        QCOMPARE(settings->at(10), QString());
        QCOMPARE(settings->at(16), QString());
    }

    void reconnectsAfterTheInstrumentGoesAway_data() { bothForms(); }
    // The instrument drops the connection, or goes away and comes back as a new
    // process: the watchdog notices, the reconnect tick opens a new connection,
    // and records stored meanwhile arrive once.
    void reconnectsAfterTheInstrumentGoesAway()
    {
        QFETCH(QStringList, form);
        SimOptions dropping = instrumentOptions("127.0.70.3");
        dropping.speed = 600;
        dropping.instrument.testAtPowerUpSeconds = 3000;
        InstrumentServer first(dropping);
        QVERIFY(first.listen());
        auto restarting = std::make_unique<InstrumentServer>(instrumentOptions("127.0.70.4"));
        QVERIFY(restarting->listen());

        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 8")));
        StationRun runA(settingsLines(QStringLiteral("127.0.70.3"), true, results, QStringLiteral("Cell 8")));
        StationRun runB(settingsLines(QStringLiteral("127.0.70.4"), true));
        QVERIFY(runA.station->start(form));
        QVERIFY(runB.station->start(form));

        QTRY_VERIFY_WITH_TIMEOUT(first.counts().controlFramesReceived >= 10, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(restarting->counts().controlFramesReceived >= 10, Timeout);
        QElapsedTimer sinceFault;
        sinceFault.start();
        first.dropConnection();
        restarting.reset();
        restarting = std::make_unique<InstrumentServer>(instrumentOptions("127.0.70.4"));
        QVERIFY(restarting->listen());

        QTRY_COMPARE_WITH_TIMEOUT(first.counts().connections, quint64(2), Timeout);
        qInfo("reconnected %lld ms after the drop", sinceFault.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(restarting->counts().controlFramesReceived >= 10, Timeout);
        qInfo("reconnected to the restarted instrument %lld ms after it went away", sinceFault.elapsed());
        QCOMPARE(restarting->counts().connections, quint64(1));

        QTRY_VERIFY_WITH_TIMEOUT(
            !first.instrument().testRunning() && first.instrument().records().size() == 0, Timeout);
        const int taken = int(first.instrument().records().storedTotal());
        QCOMPARE(taken, 3000 / 60 + 1);
        QTRY_COMPARE_WITH_TIMEOUT(readResults(results).days.size(), taken, Timeout);
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QList<int> expected(taken);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, 60), expected);
    }

    void terminationWritesTheSettings_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<QStringList>("form");
        const QStringList window;
        const QStringList headless{QStringLiteral("--headless")};
        for (const StopRequest &request : stopRequests()) {
            QTest::addRow("%s", request.name) << request.signalNumber << true << window;
            QTest::addRow("headless %s", request.name) << request.signalNumber << true << headless;
        }
        QTest::newRow("SIGTERM behind the start-up message") << int(SIGTERM) << false << window;
        QTest::newRow("headless SIGTERM after the start-up message") << int(SIGTERM) << false << headless;
    }

    // A termination signal closes the window as the operator would: the
    // settings are written whole, and the exit code is 0.
    void terminationWritesTheSettings()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, withSettings);
        QFETCH(QStringList, form);
        // LF line ends, a flag of 5 and a line too many: only a rewrite gives the window's 17 lines.
        QTemporaryDir dir;
        const QString settingsPath = dir.filePath("Settings.bin");
        const QByteArray prepared =
            "127.0.70.9\n5\n2\n12,5\n3\n3\n1\n255\n0\n16711680\n\n0\n1\n2\n3\n4\nObject\nextra\n";
        if (withSettings) {
            QFile file(settingsPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(prepared);
        }
        StationProcess station(dir.path());
        QVERIFY(station.start(form));
        QTRY_VERIFY_WITH_TIMEOUT(station.catches(signalNumber), Timeout);
        QString output;
        if (withSettings) {
            // Built and running; the file is still as prepared.
            if (form.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("AccessCode.cfg")), Timeout);
            else
                QTRY_VERIFY_WITH_TIMEOUT(
                    (output += station.output()).contains(QStringLiteral("станция запущена")), Timeout);
            QFile file(settingsPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), prepared);
        }
        station.send(signalNumber);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), Timeout);
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        QCOMPARE(station.exitCode(), 0);

        const QStringList expected = withSettings ? QStringList{"127.0.70.9", "1", "2", "12,5", "3", "3", "1", "255",
                                                        "0", "16711680", "", "0", "1", "2", "3", "4", "Object"}
                                                  : settingsLines(QString(), false);
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), textfile::encodeLines(expected));
    }
};

QTEST_GUILESS_MAIN(StationBlackBoxTest)
#include "tst_station_blackbox.moc"
