#include "session/InstrumentSession.h"

#include "link/Conversions.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"
#include "support/FakePrompts.h"
#include "support/FakeSessionInputs.h"

#include "ControlFrameReader.h"
#include "Instrument.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Timeout = 10000;

// The instrument's end of the connection, stepped by the test: each frame it sends is
// answered by one control frame, which the simulated instrument then obeys.
class Peer : public QObject {
public:
    Peer()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            station = server.nextPendingConnection();
            connect(station, &QTcpSocket::readyRead, this, [this] {
                reader.feed(station->readAll());
                while (const std::optional<frame::Bytes> control = reader.next())
                    answers.append(*control);
            });
        });
    }

    // Sends one telemetry frame and returns the control frame that answers it.
    frame::Bytes exchange(const frame::Bytes &telemetry)
    {
        const qsizetype before = answers.size();
        station->write(reinterpret_cast<const char *>(telemetry.data()), qint64(telemetry.size()));
        if (!QTest::qWaitFor([&] { return answers.size() > before; }, Timeout)) {
            qWarning("no answer");
            return {};
        }
        const frame::Bytes answer = answers.at(before);
        instrument.applyControlFrame(answer);
        return answer;
    }

    Instrument instrument{InstrumentConfig{5.0, {}, 0.0}};
    QTcpServer server;
    QPointer<QTcpSocket> station;
    ControlFrameReader reader;
    QList<frame::Bytes> answers;
};

// A frame sent again as a new one: the same content under the next sequence number.
frame::Bytes resent(frame::Bytes telemetry, quint16 sequence)
{
    frame::write16(&telemetry[frame::telemetry::Sequence], sequence);
    frame::seal(telemetry.data());
    return telemetry;
}

quint16 acknowledged(const frame::Bytes &control)
{
    return frame::read16(&control[frame::control::RecordAcknowledge]);
}

} // namespace

// What the session tells its listeners, and when: one signal an event, in the order
// the receive path meets them.
class InstrumentSessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void aTestFromStartToItsEnd()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString resultsPath = dir.filePath(QStringLiteral("cell.txt"));
        StationState state;
        LineListLog log;
        FakePrompts prompts;
        FakeSessionInputs inputs;
        inputs.address = QStringLiteral("127.0.0.1");
        Peer peer;
        InstrumentSession session(state, log, inputs, prompts, peer.server.serverPort());
        // The test is the watchdog's clock.
        session.findChild<QTimer *>(QStringLiteral("TimerDTest"))->stop();

        QStringList events;
        QList<LoggedMeasurement> logged;
        connect(&session, &InstrumentSession::telemetryDecoded, this,
            [&](bool live) { events << (live ? QStringLiteral("live") : QStringLiteral("record")); });
        connect(&session, &InstrumentSession::linkChanged, this,
            [&](bool alive) { events << (alive ? QStringLiteral("link alive") : QStringLiteral("link lost")); });
        connect(&session, &InstrumentSession::testRunningChanged, this,
            [&](bool running) { events << (running ? QStringLiteral("running") : QStringLiteral("over")); });
        connect(&session, &InstrumentSession::measurementLogged, this, [&](const LoggedMeasurement &measurement) {
            events << QStringLiteral("logged %1").arg(measurement.recordNumber);
            logged << measurement;
        });
        connect(
            &session, &InstrumentSession::measurementNotSaved, this, [&] { events << QStringLiteral("not saved"); });
        connect(&session, &InstrumentSession::resultsSaveFailing, this, [&](const QString &path, const QString &) {
            events << QStringLiteral("failing ") + QFileInfo(path).fileName();
        });
        connect(&session, &InstrumentSession::resultsSaveRecovered, this, [&](const QString &path, bool saved) {
            events << (saved ? QStringLiteral("saved again ") : QStringLiteral("closed unsaved ")) +
                    QFileInfo(path).fileName();
        });
        connect(
            &session, &InstrumentSession::resultsFileClosed, this, [&] { events << QStringLiteral("file closed"); });
        connect(
            &session, &InstrumentSession::objectNameCleared, this, [&] { events << QStringLiteral("name cleared"); });
        connect(&session, &InstrumentSession::logReplaced, this, [&] { events << QStringLiteral("log replaced"); });
        QList<QDateTime> started;
        connect(&session, &InstrumentSession::testStarted, this, [&](const QDateTime &at) { started << at; });

        prompts.saveAnswers = {{resultsPath, {}}};
        session.chooseResultsFile();
        // 15 V (the 1:5 divider), 5 V, 12 s: the session alone turns it into the frame's values.
        inputs.typed = {1, QStringLiteral("5"), QStringLiteral("12"), 0, {}};
        const QDateTime start(QDate(2025, 3, 1), QTime(9, 0));
        session.startTest(
            {QStringLiteral("АКБ-3"), QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("с")}, start);
        QCOMPARE(started, QList<QDateTime>{start});
        QCOMPARE(log.lineCount(), 4);
        QCOMPARE(inputs.saves, 1);
        QCOMPARE(events, QStringList{QStringLiteral("log replaced")});
        events.clear();

        session.connectNow();
        QTRY_VERIFY_WITH_TIMEOUT(peer.station, Timeout);
        peer.instrument.advance(2.0); // past initialising
        const frame::Bytes startAnswer = peer.exchange(peer.instrument.liveFrame());
        QCOMPARE(events, (QStringList{QStringLiteral("live"), QStringLiteral("link alive")}));
        QVERIFY(startAnswer[frame::control::TestRequests] & frame::control::TestStartBit);
        QVERIFY(startAnswer[frame::control::DividerRequests] & frame::control::Div5OnBit);
        QCOMPARE(frame::read16(&startAnswer[frame::control::EndCode]), quint16(5 * 125));
        QCOMPARE(frame::read48(&startAnswer[frame::control::EndTime]), quint64(12 * 7812.5));
        QVERIFY(peer.instrument.testRunning());
        events.clear();

        // The first measurement: one signal with its numbers, then the frame's own.
        const frame::Bytes first = peer.instrument.recordFrame();
        QCOMPARE(acknowledged(peer.exchange(first)), quint16(1));
        QCOMPARE(
            events, (QStringList{QStringLiteral("logged 1"), QStringLiteral("record"), QStringLiteral("running")}));
        const LoggedMeasurement &measurement = logged.first();
        QCOMPARE(measurement.recordNumber, quint16(1));
        QCOMPARE(measurement.days, 0.0L);
        const quint16 code = frame::read16(&first[frame::telemetry::AdcCode]);
        QCOMPARE(measurement.volts, double(code) / 125.0); // through the 1:5 divider
        QCOMPARE(measurement.line, log.lastLine());
        QCOMPARE(measurement.line, measurementLine(measurement.days, measurement.volts));
        QCOMPARE(measurement.recorded, readMeasurementLine(measurement.line));
        events.clear();

        // The same record again (its answer lost): already taken, nothing to tell.
        QCOMPARE(acknowledged(peer.exchange(resent(first, peer.instrument.lastSequence() + 1))), quint16(1));
        QCOMPARE(events, QStringList{QStringLiteral("record")});
        events.clear();
        peer.instrument.liveFrame(); // the sequence number the copy took

        // A save that fails: no measurement, none acknowledged; the message after the
        // tick, once however often the instrument offers the measurement again.
        QVERIFY(QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
        state.resultsFileName = dir.filePath(QStringLiteral("file/cell.txt"));
        peer.instrument.advance(5.0);
        const frame::Bytes waiting = peer.instrument.recordFrame();
        QCOMPARE(acknowledged(peer.exchange(waiting)), quint16(1));
        QCOMPARE(events,
            (QStringList{QStringLiteral("failing cell.txt"), QStringLiteral("not saved"), QStringLiteral("record")}));
        QCOMPARE(acknowledged(peer.exchange(resent(waiting, peer.instrument.lastSequence() + 1))), quint16(1));
        peer.instrument.liveFrame();
        QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, Timeout);
        QVERIFY(prompts.messages.front().startsWith(ResultsFile::SaveFailedMessage));
        events.clear();
        state.resultsFileName = resultsPath;
        QCOMPARE(acknowledged(peer.exchange(peer.instrument.recordFrame())), quint16(2));
        QCOMPARE(events,
            (QStringList{QStringLiteral("saved again ") + QFileInfo(resultsPath).fileName(), QStringLiteral("logged 2"),
                QStringLiteral("record")}));
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(logged.last().days, (long double)(39063 * units::TickSeconds) * units::DaysPerSecond);
        events.clear();

        // The test ends by time in the instrument; its last records come, then the
        // first idle frame with nothing left ends it on the station's side.
        peer.instrument.advance(10.0);
        QVERIFY(!peer.instrument.testRunning());
        while (peer.instrument.records().size() > 0)
            peer.exchange(peer.instrument.recordFrame());
        QCOMPARE(events,
            (QStringList{QStringLiteral("logged 3"), QStringLiteral("record"), QStringLiteral("over"),
                QStringLiteral("logged 4"), QStringLiteral("record")}));
        QCOMPARE(logged.size(), 4);
        QVERIFY(!state.resultsFileName.isEmpty());
        events.clear();
        peer.exchange(peer.instrument.liveFrame());
        QCOMPARE(events,
            (QStringList{QStringLiteral("live"), QStringLiteral("file closed"), QStringLiteral("name cleared")}));
        QVERIFY(state.resultsFileName.isEmpty());
        QCOMPARE(session.lastResultsFileName(), resultsPath);
        events.clear();
        peer.exchange(peer.instrument.liveFrame());
        QCOMPARE(events, QStringList{QStringLiteral("live")}); // once a test, not once a frame
        events.clear();

        // Silence: the link is lost once, however long it lasts.
        for (int tick = 0; tick < 30; ++tick)
            session.watchdogTick();
        QCOMPARE(events, QStringList{QStringLiteral("link lost")});
    }

    void stopEndsTheTestOnTheStationsSide()
    {
        QTemporaryDir dir;
        StationState state;
        state.resultsFileName = dir.filePath(QStringLiteral("cell.txt"));
        LineListLog log;
        FakePrompts prompts;
        FakeSessionInputs inputs;
        inputs.address = QStringLiteral("127.0.0.1");
        InstrumentSession session(state, log, inputs, prompts, 1);
        QList<QDateTime> stopped;
        connect(&session, &InstrumentSession::testStopped, this, [&](const QDateTime &at) { stopped << at; });
        const QDateTime at(QDate(2025, 3, 2), QTime(10, 0));
        session.stopTest(at);
        QCOMPARE(stopped, QList<QDateTime>{at});
        QVERIFY(state.resultsFileName.isEmpty());
        QCOMPARE(session.lastResultsFileName(), dir.filePath(QStringLiteral("cell.txt")));
        QVERIFY(isInterruptionLine(log.lastLine()));
        QCOMPARE(state.requestTestStop, StationState::Flag(1));
        QCOMPARE(inputs.saves, 1);
    }
};

QTEST_GUILESS_MAIN(InstrumentSessionTest)
#include "tst_instrument_session.moc"
