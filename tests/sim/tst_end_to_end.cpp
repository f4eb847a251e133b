#include "InstrumentServer.h"

#include "base/TextFile.h"
#include "link/Receiver.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "session/InstrumentSession.h"
#include "support/FakePrompts.h"
#include "support/FakeSessionInputs.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // START to the end by time over loopback, with the wire and the connection
    // misbehaving: every stored record reaches the results file once, in order,
    // with the volts it was measured as.
    void everyStoredRecordReachesTheResultsFileOnce()
    {
        constexpr double periodSeconds = 30.0;
        constexpr double endSeconds = 3600.0;

        SimOptions options;
        options.address = QHostAddress(QStringLiteral("127.0.5.1"));
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 3000;
        options.instrument.measurePeriodSeconds = periodSeconds;
        options.instrument.battery.seed = 11;
        options.faults.splitFrames = true;
        options.faults.splitPauseMs = 4;
        options.faults.noiseBytes = 16;
        options.faults.badChecksumEvery = 7;
        // A dropped connection is found silent and opened again by the session, about 6 s later.
        options.faults.dropEverySeconds = 2.5;
        options.faults.seed = 12;
        QStringList simLines;
        InstrumentServer sim(options, [&](const QString &line) { simLines << line; });
        QVERIFY(sim.listen());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        StationState state;
        const QString resultsPath = dir.filePath(QStringLiteral("cell.txt"));
        state.resultsFileName = resultsPath;
        state.newFileChosen = 1;
        LineListLog log;
        FakePrompts prompts;
        FakeSessionInputs inputs;
        inputs.address = sim.address().toString();
        inputs.autoConnectOn = true;
        // 75 V (the 1:25 divider), end code 10 (0.4 V), an hour.
        inputs.typed = {2, QStringLiteral("0.4"), QStringLiteral("1"), 2, {}};
        InstrumentSession session(state, log, inputs, prompts, sim.port());
        session.startTest({"Cell 7", "0.4", "1", "ч"});
        session.connectNow();
        const Receiver &receiver = session.receiver();

        const Instrument &instrument = sim.instrument();
        QTRY_VERIFY_WITH_TIMEOUT(instrument.testRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!instrument.testRunning() && instrument.records().size() == 0, 120000);
        const quint32 stored = instrument.records().storedTotal();
        QCOMPARE(stored, quint32(endSeconds / periodSeconds) + 1);
        QCOMPARE(state.lastRecordNumber, stored);

        // The instrument idle and its memory empty: the station has let the file go.
        QTRY_VERIFY_WITH_TIMEOUT(state.resultsFileName.isEmpty(), 20000);
        const std::optional<QStringList> lines = textfile::readLines(resultsPath);
        QVERIFY(lines);
        QCOMPARE(lines->size(), 4 + qsizetype(stored));
        QCOMPARE(lines->at(0), QStringLiteral("Объект: Cell 7"));
        for (quint32 i = 0; i < stored; ++i) {
            const QStringList fields = lines->at(4 + i).split(' ');
            QCOMPARE(fields.size(), 2);
            const double expectedDays = i * periodSeconds / 86400.0;
            QVERIFY2(qAbs(fields[0].toDouble() - expectedDays) < 1e-8, qPrintable(lines->at(4 + i)));
            // Measured through 1:25 whenever it is delivered, dividers out or not.
            const double volts = fields[1].toDouble();
            QVERIFY2(volts > 12.4 && volts < 12.7, qPrintable(lines->at(4 + i)));
        }
        QVERIFY(prompts.errors.isEmpty() && prompts.messages.isEmpty());
        qInfo("%u records; %llu valid frames found; %lld connections", stored, receiver.validFrames(),
            simLines.filter(QStringLiteral("station connected")).size());
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
