#include "e2e/station_fixture.h"

#include "InstrumentServer.h"

#include "base/TextFile.h"
#include "store/StoreReader.h"
#include "store/postgres_fixture.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <numeric>

using namespace e2e;

namespace {

constexpr double PeriodSeconds = 60.0;

QString describe(const InstrumentServer &instrument)
{
    const InstrumentServer::WireCounts &c = instrument.counts();
    return QStringLiteral("%1 connections, %2 frames sent, %3 valid, %4 answered; %5 records stored, %6 waiting")
        .arg(c.connections)
        .arg(c.framesSent)
        .arg(c.validFramesSent)
        .arg(c.controlFramesReceived)
        .arg(instrument.instrument().records().storedTotal())
        .arg(instrument.instrument().records().size());
}

// The days of every measurement of the one test a store (an archive or a database)
// holds, to the results file's 8 decimals; empty when it cannot be read.
QList<double> storedDays(const QString &location)
{
    StoreReader reader(location);
    QString error;
    if (!reader.open(&error))
        return {};
    const auto tests = reader.listTests({}, &error);
    if (!tests || tests->size() != 1)
        return {};
    const auto test = reader.readTest(tests->front().id, &error);
    if (!test)
        return {};
    QList<double> days;
    for (const StoredMeasurement &measurement : test->measurements)
        days << std::round(measurement.days * 1e8) / 1e8;
    return days;
}

// Stands between the station and the instrument on the station's port: passes
// every byte, except that while told to it loses the station's answers, as a
// link that breaks after a save and before the acknowledgement arrives.
class AnswerLosingLink : public QObject {
public:
    AnswerLosingLink(const char *stationSide, const InstrumentServer &instrument)
        : m_instrumentAddress(instrument.address()), m_instrumentPort(instrument.port())
    {
        m_listening = m_server.listen(QHostAddress(QString::fromLatin1(stationSide)), InstrumentPort);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *station = m_server.nextPendingConnection())
                join(station);
        });
    }
    bool listening() const { return m_listening; }
    void loseAnswers(bool lose) { m_losing = lose; }
    int answersLost() const { return m_lost; }

private:
    void join(QTcpSocket *station)
    {
        auto *instrument = new QTcpSocket(station);
        instrument->connectToHost(m_instrumentAddress, m_instrumentPort);
        connect(station, &QTcpSocket::readyRead, this, [this, station, instrument] {
            const QByteArray bytes = station->readAll();
            if (m_losing)
                m_lost += int(bytes.size() / 64);
            else
                instrument->write(bytes);
        });
        connect(
            instrument, &QTcpSocket::readyRead, this, [station, instrument] { station->write(instrument->readAll()); });
        // Either end gone: the other sees the connection close, as without a link between.
        connect(station, &QTcpSocket::disconnected, instrument, &QTcpSocket::disconnectFromHost);
        connect(station, &QTcpSocket::disconnected, station, &QObject::deleteLater);
        connect(instrument, &QTcpSocket::disconnected, station, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer m_server;
    QHostAddress m_instrumentAddress;
    quint16 m_instrumentPort;
    bool m_listening = false;
    bool m_losing = false;
    int m_lost = 0;
};

qsizetype linesIn(const QString &path)
{
    return textfile::readLines(path).value_or(QStringList()).size();
}

} // namespace

// The station executable through a misbehaving wire and a violent end: nothing
// stored is lost, nothing is logged twice, no file is ever left half written.
class StationFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station target first (STATION_BINARY_DIR names the build)");
    }

    // Split frames, noise, bad checksums, stalls and a dropped connection every
    // few seconds, through a test of 501 stored records: every one of them is in
    // the results file once, in order.
    void everyRecordThroughEveryFault()
    {
        SimOptions options = instrumentOptions("127.0.71.1");
        options.framesPerSecond = 50;
        options.speed = 2400; // 40 records a second
        options.instrument.measurePeriodSeconds = PeriodSeconds;
        options.instrument.testAtPowerUpSeconds = 500 * PeriodSeconds;
        options.faults.splitFrames = true;
        options.faults.splitPauseMs = 3;
        options.faults.noiseBytes = 16;
        options.faults.badChecksumEvery = 7;
        options.faults.dropEverySeconds = 6;
        options.faults.stallEverySeconds = 2;
        options.faults.stallForSeconds = 0.4;
        QStringList instrumentLines;
        InstrumentServer instrument(options, [&](const QString &line) { instrumentLines << line; });
        QVERIFY(instrument.listen());

        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 9")));
        textfile::writeLines(dir.filePath("Settings.bin"), settingsLines("127.0.71.1", true, results, "Cell 9"));
        StationProcess station(dir.path());
        QVERIFY(station.start());

        const Instrument &device = instrument.instrument();
        QTRY_VERIFY2_WITH_TIMEOUT(
            !device.testRunning() && device.records().size() == 0, qPrintable(describe(instrument)), 120000);
        const int taken = int(device.records().storedTotal());
        QCOMPARE(taken, 501);
        QVERIFY(!device.records().overflowed());
        QTRY_COMPARE_WITH_TIMEOUT(readResults(results).days.size(), taken, 20000);

        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QCOMPARE(reading.header, resultsHeader("Cell 9"));
        QList<int> expected(taken);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, PeriodSeconds), expected);
        QVERIFY2(instrument.counts().connections >= 3, qPrintable(describe(instrument)));
        QVERIFY(instrumentLines.filter("fault: silent").size() >= 3);
        qInfo("%s; %lld ms", qPrintable(describe(instrument)), station.sinceStartMs());
    }

    // Killed after a save whose acknowledgement never reached the instrument: the
    // restarted station is offered that record again, acknowledges it and does not
    // log it a second time.
    void resendAfterAKillBeforeTheAcknowledgementLandsOnce()
    {
        SimOptions options = instrumentOptions("127.0.73.2");
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 60; // a record a second
        options.instrument.measurePeriodSeconds = PeriodSeconds;
        options.instrument.testAtPowerUpSeconds = 1e6;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());
        AnswerLosingLink link("127.0.73.1", instrument);
        QVERIFY(link.listening());

        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 11")));
        textfile::writeLines(dir.filePath("Settings.bin"), settingsLines("127.0.73.1", true, results, "Cell 11"));
        const Instrument &device = instrument.instrument();
        // The record the instrument offers is the file's last one: saved, not let go of.
        const auto savedButKept = [&] {
            const StoredRecord *offered = device.records().oldest();
            const QList<int> logged = recordIndexes(readResults(results), PeriodSeconds);
            return offered && !logged.isEmpty() &&
                std::lround(double(offered->ticks) * 0.000128 / PeriodSeconds) == logged.constLast();
        };
        {
            StationProcess station(dir.path());
            QVERIFY(station.start());
            QTRY_VERIFY_WITH_TIMEOUT(linesIn(results) >= 4 + 3, 30000);

            link.loseAnswers(true);
            QTRY_VERIFY_WITH_TIMEOUT(savedButKept(), 10000);
            station.kill();
            QTRY_VERIFY_WITH_TIMEOUT(!station.running(), 10000);
        }
        QVERIFY(savedButKept());
        QVERIFY(link.answersLost() > 0);
        const qsizetype savedLines = readResults(results).days.size();
        const quint16 resent = device.records().oldest()->number;

        link.loseAnswers(false);
        StationProcess station(dir.path());
        QVERIFY(station.start());
        QTRY_VERIFY_WITH_TIMEOUT(
            device.records().oldest() == nullptr || device.records().oldest()->number != resent, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(readResults(results).days.size() >= savedLines + 2, 30000);

        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QList<int> expected(reading.days.size());
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, PeriodSeconds), expected);
    }

    // The station killed again and again while it saves: the results file is
    // always a whole earlier or later version, the settings file always 17
    // lines, and every record the instrument let go of is in the results file,
    // and after a last quiet run in the archive and (where a PostgreSQL server can
    // be made here) the lab's database, once each. STATION_KILL_ROUNDS=N makes it
    // a soak of N kills (5 by default).
    void killedWhileSavingLeavesWholeFiles()
    {
        const int rounds = qMax(5, qEnvironmentVariableIntValue("STATION_KILL_ROUNDS"));
        std::unique_ptr<pgtest::TemporaryPostgres> postgres;
        QString lab;
        if (pgtest::TemporaryPostgres::unavailableReason().isEmpty()) {
            postgres = std::make_unique<pgtest::TemporaryPostgres>();
            QVERIFY2(postgres->start(), qPrintable(postgres->error()));
            postgres->usePassFile();
            QVERIFY(postgres->createRole(QStringLiteral("soak_owner"), QStringLiteral("soak-password")));
            QVERIFY(postgres->createDatabase(QStringLiteral("soak"), QStringLiteral("soak_owner")));
            lab = postgres->url(QStringLiteral("soak_owner"), QStringLiteral("soak"));
        }
        SimOptions options = instrumentOptions("127.0.71.2");
        options.framesPerSecond = 50;
        options.speed = 300; // 5 records a second: after each restart the backlog keeps it saving
        options.instrument.measurePeriodSeconds = PeriodSeconds;
        options.instrument.testAtPowerUpSeconds = 1e7;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        // A long file makes each save take a while, so the kills land inside saves.
        QTemporaryDir dir;
        const QString results = dir.filePath("cell.txt");
        QStringList earlier = resultsHeader("Cell 10");
        for (int i = 0; i < 3000; ++i)
            earlier << QStringLiteral("%1 12.600").arg(i / 1440.0 + 100.0, 0, 'f', 8);
        QVERIFY(textfile::writeLines(results, earlier));
        const QString settingsPath = dir.filePath("Settings.bin");
        textfile::writeLines(settingsPath, settingsLines("127.0.71.2", true, results, "Cell 10"));
        if (!lab.isEmpty())
            QVERIFY(textfile::writeLines(dir.filePath("Station.ini"), {"[store]", "url=" + lab}));

        QRandomGenerator random(17);
        qsizetype previousLines = earlier.size();
        for (int round = 0; round < rounds; ++round) {
            StationProcess station(dir.path());
            QVERIFY(station.start());
            // Connected and saving: the file grows.
            QTRY_VERIFY_WITH_TIMEOUT(
                textfile::readLines(results).value_or(QStringList()).size() > previousLines + 2, 30000);
            QTest::qWait(random.bounded(400));
            if (round % 2 == 1) {
                // The settings are written on the way out: the kill may land in that save.
                station.send(SIGTERM);
                QTest::qWait(random.bounded(30));
            }
            station.kill();
            QTRY_VERIFY_WITH_TIMEOUT(!station.running(), 10000);

            const ResultsReading reading = readResults(results);
            QVERIFY2(reading.problem.isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(reading.problem)));
            QCOMPARE(reading.header, resultsHeader("Cell 10"));
            const qsizetype lines = reading.header.size() + reading.days.size();
            QVERIFY2(lines >= previousLines, qPrintable(QString("%1 < %2").arg(lines).arg(previousLines)));
            previousLines = lines;
            const auto settings = textfile::readLines(settingsPath);
            QVERIFY(settings);
            QCOMPARE(settings->size(), 17);
            QCOMPARE(settings->at(0), QString("127.0.71.2"));
        }

        // A record is let go of only after the station has saved it, and saved once:
        // the lines are the released records in order, each once, and at most the
        // one record the instrument still offers (saved, its acknowledgement lost
        // with the last kill).
        // The earlier lines stand later than the instrument's first record: its time
        // seems to have gone back, and the station goes on past them as after a
        // restart, with one offset kept across every kill.
        ResultsReading reading = readResults(results);
        reading.days = reading.days.mid(earlier.size() - 4);
        for (qsizetype i = reading.days.size() - 1; i >= 0; --i)
            reading.days[i] -= reading.days.front();
        const QList<int> indexes = recordIndexes(reading, PeriodSeconds);
        const Instrument &device = instrument.instrument();
        QVERIFY(!device.records().overflowed()); // no gaps in the instrument's records
        const int released = int(device.records().storedTotal()) - device.records().size();
        QVERIFY(released > 10);
        QVERIFY2(indexes.size() == released || indexes.size() == released + 1,
            qPrintable(QString("%1 records released, %2 logged").arg(released).arg(indexes.size())));
        QList<int> expected(indexes.size());
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(indexes, expected);
        qInfo("%d kills: %d records released, %lld lines logged after the earlier ones", rounds, released,
            indexes.size());

        // A last quiet run, nothing more released meanwhile: the archive takes in what
        // a kill left only in the file, the database what waited in the archive.
        instrument.setTelemetryPaused(true);
        const qsizetype fileTotal = readResults(results).days.size();
        {
            StationProcess station(dir.path());
            QVERIFY(station.start({"--headless"}));
            const QString archive = dir.filePath("archive.sqlite");
            QTRY_COMPARE_WITH_TIMEOUT(storedDays(archive).size(), fileTotal, 60000);
            if (!lab.isEmpty())
                QTRY_COMPARE_WITH_TIMEOUT(storedDays(lab).size(), fileTotal, 120000);
            QTRY_VERIFY_WITH_TIMEOUT(station.catches(SIGTERM), 10000);
            station.send(SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(!station.running(), 30000);
        }
        const auto figures = [&](const QString &location) {
            const QList<double> days = storedDays(location);
            const QSet<double> distinct(days.cbegin(), days.cend());
            const ResultsReading file = readResults(results);
            qsizetype missing = 0;
            for (const double day : file.days)
                missing += distinct.contains(std::round(day * 1e8) / 1e8) ? 0 : 1;
            return QStringLiteral("%1 stored, %2 twice, %3 of the file's missing")
                .arg(days.size())
                .arg(days.size() - distinct.size())
                .arg(missing);
        };
        const QString archiveFigures = figures(dir.filePath("archive.sqlite"));
        const QString labFigures = lab.isEmpty() ? QStringLiteral("no PostgreSQL server here") : figures(lab);
        qInfo("measurements taken %d, released %d; results file %lld (%lld earlier lines + %lld); archive: %s; "
              "database: %s",
            int(device.records().storedTotal()), released, fileTotal, qsizetype(earlier.size() - 4),
            fileTotal - (earlier.size() - 4), qPrintable(archiveFigures), qPrintable(labFigures));
        QVERIFY2(archiveFigures.contains(QStringLiteral(" 0 twice, 0 of")), qPrintable(archiveFigures));
        if (!lab.isEmpty())
            QVERIFY2(labFigures.contains(QStringLiteral(" 0 twice, 0 of")), qPrintable(labFigures));
    }
};

QTEST_GUILESS_MAIN(StationFaultsTest)
#include "tst_station_faults.moc"
