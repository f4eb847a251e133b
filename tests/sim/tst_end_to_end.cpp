#include "InstrumentServer.h"

#include "link/LinkPort.h"
#include "link/Receiver.h"
#include "link/StationState.h"
#include "link/TextFile.h"
#include "results/ResultsFile.h"
#include "results/ResultsLog.h"
#include "results/TestRun.h"
#include "support/FakePrompts.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The station's side of the connection as the window serves it, without the
// window: bytes from the socket, control frames to it, measurements to the file.
class SocketPort : public LinkPort {
public:
    explicit SocketPort(ResultsFile &file) : m_file(file) { }

    QTcpSocket socket;

    qint64 receive(char *buffer, qint64 maxSize) override
    {
        return socket.state() == QAbstractSocket::ConnectedState ? socket.read(buffer, maxSize) : 0;
    }
    void sendFrame(const frame::Bytes &bytes) override
    {
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.write(reinterpret_cast<const char *>(bytes.data()), frame::Size);
    }
    void setReconnectTimerEnabled(bool) override { }
    bool manualModeSelected() const override { return false; }
    void showDeviceClock(const QString &) override { }
    void showOperatingHours(const QString &) override { }
    void clearObjectName() override { }
    void measurementTaken(long double days, double volts) override { m_file.appendMeasurement(days, volts); }

private:
    ResultsFile &m_file;
};

} // namespace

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
        options.faults.dropEverySeconds = 0.7;
        options.faults.seed = 12;
        QStringList simLines;
        InstrumentServer sim(options, [&](const QString &line) { simLines << line; });
        QVERIFY(sim.listen());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        StationState state;
        const QString resultsPath = dir.filePath(QStringLiteral("cell.txt"));
        state.ResultsFileName = resultsPath;
        state.NewFileChosen = 1;
        state.RangeUsesDiv25 = 1;
        state.EndCodeSet = 10;
        state.EndTimeTicksSet = qint64(endSeconds * 7812.5);
        LineListLog log;
        FakePrompts prompts;
        ResultsFile file(state, log, prompts);
        startTest(state, log, file, {"Cell 7", "0.4", "1", "ч"}, QDateTime::currentDateTime());

        SocketPort port(file);
        Receiver receiver(state, port);
        // A dropped connection is opened again soon, and starts with nothing carried over.
        QObject::connect(&port.socket, &QTcpSocket::connected, [&] { receiver.resetCarry(); });
        QObject::connect(&port.socket, &QTcpSocket::disconnected, [&] {
            receiver.resetCarry();
            QTimer::singleShot(100, &port.socket, [&] { port.socket.connectToHost(sim.address(), sim.port()); });
        });
        QTimer receiveTimer;
        QObject::connect(&receiveTimer, &QTimer::timeout, [&] { receiver.receiveTick(); });
        receiveTimer.start(5);
        QTimer watchdogTimer;
        QObject::connect(&watchdogTimer, &QTimer::timeout, [&] { receiver.watchdogTick(); });
        watchdogTimer.start(100);
        port.socket.connectToHost(sim.address(), sim.port());

        const Instrument &instrument = sim.instrument();
        QTRY_VERIFY_WITH_TIMEOUT(instrument.testRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!instrument.testRunning() && instrument.records().size() == 0, 60000);
        const quint32 stored = instrument.records().storedTotal();
        QCOMPARE(stored, quint32(endSeconds / periodSeconds) + 1);
        QCOMPARE(state.LastRecordNumber, stored);

        // The instrument idle and its memory empty: the station has let the file go.
        QTRY_VERIFY_WITH_TIMEOUT(state.ResultsFileName.isEmpty(), 20000);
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
