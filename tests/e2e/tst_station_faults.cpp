#include "e2e/station_fixture.h"

#include "InstrumentServer.h"

#include "link/TextFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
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

    // The station killed again and again while it saves: the results file is
    // always a whole earlier or later version, the settings file always 17
    // lines, and every record the instrument let go of is in the results file.
    void killedWhileSavingLeavesWholeFiles()
    {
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

        QRandomGenerator random(17);
        qsizetype previousLines = earlier.size();
        for (int round = 0; round < 5; ++round) {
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
            station.send(SIGKILL);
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

        // A record is let go of only after the station has saved it.
        const ResultsReading reading = readResults(results);
        const QList<int> indexes = recordIndexes(reading, PeriodSeconds).mid(earlier.size() - 4);
        const QSet<int> logged(indexes.cbegin(), indexes.cend());
        const Instrument &device = instrument.instrument();
        QVERIFY(!device.records().overflowed()); // no gaps in the instrument's records
        const int released = int(device.records().storedTotal()) - device.records().size();
        QVERIFY(released > 10);
        for (int i = 0; i < released; ++i)
            QVERIFY2(logged.contains(i),
                qPrintable(QString("record %1 of %2 released but not logged").arg(i + 1).arg(released)));
        // Taken again after a restart at most: never out of order.
        QVERIFY(std::is_sorted(indexes.cbegin(), indexes.cend()));
        qInfo("%d records released, %lld lines logged after the earlier ones", released, indexes.size());
    }
};

QTEST_GUILESS_MAIN(StationFaultsTest)
#include "tst_station_faults.moc"
