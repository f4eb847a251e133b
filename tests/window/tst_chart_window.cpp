#include "window/SelfDischargeChart.h"
#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/Frame.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "support/FakePrompts.h"

#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int Timeout = 10000;

// The instrument's side: keeps the last connection and collects what the station answers.
class Peer : public QObject {
public:
    explicit Peer(const QString &address)
    {
        QVERIFY(server.listen(QHostAddress(address), 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *next = server.nextPendingConnection()) {
                socket = next;
                connect(next, &QTcpSocket::readyRead, this, [this, next] { received += next->readAll(); });
            }
        });
    }
    bool open() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }

    // A telemetry frame: `bytes` with its type, the next sequence number and the checksum.
    void send(frame::Bytes bytes)
    {
        bytes[frame::TypeOffset] = frame::TelemetryType;
        frame::write16(&bytes[frame::telemetry::Sequence], ++sequence);
        frame::seal(bytes.data());
        socket->write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }

    QTcpServer server;
    QPointer<QTcpSocket> socket;
    QByteArray received;
    quint16 sequence = 0;
};

QStringList settingsFor(const QString &address, const QString &resultsFile)
{
    return {address, "1", "0", "1", "1", "2", "0", "0", "8421504", "65280", resultsFile, "1", "1", "1", "1", "1",
        "Элемент"};
}

const QStringList Header{
    "Объект: Элемент", "Саморазряд до 1В или 1ч", "Начало тестирования: 1/1/26", "Время,сут.   U,В"};

// The time axis's steps across its range.
double timeSteps(const SelfDischargeChart &chart)
{
    return chart.timeAxis().range.span() / chart.timeAxis().interval;
}

} // namespace

// The chart inside the window: far times in a results file or a record frame stall nothing.
class ChartWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;

    std::unique_ptr<StationWindow> startWindow(
        StationState &state, FakePrompts &prompts, const QString &address, quint16 port, const QString &results)
    {
        QDir::setCurrent(m_dir->path());
        textfile::writeLines(m_dir->filePath("Settings.bin"), settingsFor(address, results));
        return std::make_unique<StationWindow>(state, prompts, port);
    }

private slots:
    void initTestCase()
    {
        m_previousDir = QDir::currentPath();
        QLocale::setDefault(QLocale::c());
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        QDir::setCurrent(m_previousDir);
        m_dir.reset();
    }

    // A results file that ends 20,000 days after its start loads like any other.
    void farResultsFileLoads()
    {
        const QString results = m_dir->filePath("results.txt");
        QVERIFY(textfile::writeLines(results, Header + QStringList{"1.00000000 4.100", "20000.00000000 4.000"}));
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, "", 5003, results);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *chart = window->findChild<SelfDischargeChart *>("ChartCHDCH");
        QCOMPARE(chart->timeAxis().range.max, 22000.0);
        QCOMPARE(chart->shownPoints().size(), 2);
        QVERIFY(timeSteps(*chart) <= SelfDischargeChart::MaxTimeTicks);
        QVERIFY(prompts.messages.isEmpty());
    }

    // A record stamped 2^48 - 1 ticks (a record memory reading all ones) is logged and drawn,
    // and the frames after it are answered as before.
    void farRecordIsAnsweredAndTheLinkGoesOn()
    {
        Peer instrument("127.0.56.1");
        const QString results = m_dir->filePath("results.txt");
        QVERIFY(textfile::writeLines(results, Header));
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, "127.0.56.1", instrument.server.serverPort(), results);
        window->findChild<QTimer *>("TimerConnect")->setInterval(300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        frame::Bytes record{};
        frame::write16(&record[frame::telemetry::RecordNumber], 1);
        frame::write48(&record[frame::telemetry::Clock], (quint64(1) << 48) - 1);
        frame::write16(&record[frame::telemetry::AdcCode], 6250);
        frame::writeFloat(&record[frame::telemetry::CoefNoDivider], 625.0f);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.open(), Timeout);
        instrument.send(record);
        QTRY_COMPARE_WITH_TIMEOUT(window->session().log().lineCount(), 5, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(instrument.received.size(), qsizetype(frame::Size), Timeout);

        instrument.send(frame::Bytes{});
        QTRY_COMPARE_WITH_TIMEOUT(instrument.received.size(), qsizetype(2 * frame::Size), Timeout);
        auto *chart = window->findChild<SelfDischargeChart *>("ChartCHDCH");
        QCOMPARE(chart->timeAxis().range.max, 420000.0);
        QCOMPARE(chart->shownPoints().size(), 1);
        QVERIFY(timeSteps(*chart) <= SelfDischargeChart::MaxTimeTicks);
        QLocale::setDefault(QLocale::c());
    }
};

QTEST_MAIN(ChartWindowTest)
#include "tst_chart_window.moc"
