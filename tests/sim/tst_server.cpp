#include "ControlFrameReader.h"
#include "InstrumentServer.h"

#include "link/ControlFrame.h"
#include "link/StationState.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

SimOptions serverOptions(const char *address)
{
    SimOptions o;
    o.address = QHostAddress(QString::fromLatin1(address));
    o.port = 0;
    o.framesPerSecond = 50;
    o.instrument.battery.noiseVolts = 0.0;
    return o;
}

// A bare station: collects the telemetry frames the instrument sends.
struct Probe {
    QTcpSocket socket;
    ControlFrameReader reader;
    QList<frame::Bytes> frames;
    QList<qint64> arrivalsMs;
    QElapsedTimer clock;

    explicit Probe(const InstrumentServer &server)
    {
        clock.start();
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            reader.feed(socket.readAll());
            while (const auto f = reader.next()) {
                frames << *f;
                arrivalsMs << clock.elapsed();
            }
        });
        socket.connectToHost(server.address(), server.port());
    }

    void send(StationState &state)
    {
        const frame::Bytes f = composeControlFrame(state, false);
        socket.write(reinterpret_cast<const char *>(f.data()), frame::Size);
    }
};

} // namespace

class ServerTest : public QObject {
    Q_OBJECT

private slots:
    void telemetryFlowsAndControlFramesAct()
    {
        InstrumentServer server(serverOptions("127.0.3.1"));
        QVERIFY(server.listen());
        Probe probe(server);
        QTRY_VERIFY_WITH_TIMEOUT(probe.frames.size() >= 5, 10000);
        for (int i = 1; i < probe.frames.size(); ++i) {
            QCOMPARE(probe.frames[i][frame::TypeOffset], frame::TelemetryType);
            QCOMPARE(frame::read16(&probe.frames[i][frame::telemetry::Sequence]),
                frame::read16(&probe.frames[i - 1][frame::telemetry::Sequence]) + 1);
        }
        QCOMPARE(probe.frames.last()[frame::telemetry::SwitchStatus], 0x10);
        QCOMPARE(frame::read16(&probe.frames.last()[frame::telemetry::AdcCode]), 7875);

        StationState state;
        raiseRequest(state, Request::Div25On);
        probe.send(state);
        QTRY_COMPARE_WITH_TIMEOUT(probe.frames.last()[frame::telemetry::SwitchStatus], 0x50, 10000);
        QCOMPARE(frame::read16(&probe.frames.last()[frame::telemetry::AdcCode]), 315);
    }

    void oneStationAtATime()
    {
        QStringList lines;
        InstrumentServer server(serverOptions("127.0.3.2"), [&](const QString &line) { lines << line; });
        QVERIFY(server.listen());
        Probe first(server);
        QTRY_VERIFY_WITH_TIMEOUT(!first.frames.isEmpty(), 10000);

        Probe second(server);
        QTRY_COMPARE_WITH_TIMEOUT(second.socket.state(), QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(second.frames.isEmpty());
        QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString &l) { return l.contains("refused"); }));

        const qsizetype before = first.frames.size();
        QTRY_VERIFY_WITH_TIMEOUT(first.frames.size() > before + 3, 10000);

        first.socket.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(!server.hasStation(), 10000);
        Probe third(server);
        QTRY_VERIFY_WITH_TIMEOUT(!third.frames.isEmpty(), 10000);
    }

    void dropsTheConnectionOnDemand()
    {
        SimOptions options = serverOptions("127.0.3.3");
        options.faults.dropEverySeconds = 0.3;
        InstrumentServer server(options);
        QVERIFY(server.listen());
        Probe probe(server);
        QTRY_COMPARE_WITH_TIMEOUT(probe.socket.state(), QAbstractSocket::ConnectedState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(probe.socket.state(), QAbstractSocket::UnconnectedState, 10000);
        QVERIFY(!probe.frames.isEmpty());
    }

    // Silent, but the connection stays: the station's watchdog must notice.
    void stallsKeepTheConnection()
    {
        SimOptions options = serverOptions("127.0.3.4");
        options.faults.stallEverySeconds = 0.8;
        options.faults.stallForSeconds = 0.5;
        InstrumentServer server(options);
        QVERIFY(server.listen());
        Probe probe(server);
        QSignalSpy disconnected(&probe.socket, &QTcpSocket::disconnected);

        QTRY_VERIFY_WITH_TIMEOUT(probe.clock.elapsed() > 2000 && !probe.frames.isEmpty(), 10000);
        qint64 longestGap = 0;
        for (int i = 1; i < probe.arrivalsMs.size(); ++i)
            longestGap = std::max(longestGap, probe.arrivalsMs[i] - probe.arrivalsMs[i - 1]);
        QVERIFY2(longestGap >= 300, qPrintable(QString::number(longestGap)));
        QCOMPARE(disconnected.count(), 0);
        const qsizetype before = probe.frames.size();
        QTRY_VERIFY_WITH_TIMEOUT(probe.frames.size() > before, 10000);
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "tst_server.moc"
