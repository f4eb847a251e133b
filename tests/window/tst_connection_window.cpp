#include "session/ClientSocket.h"
#include "window/StationWindow.h"

#include "link/Frame.h"
#include "window/SelfDischargeChart.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "support/InstrumentPeer.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int Timeout = 10000;

} // namespace

// The window's connection against a loopback peer, with the real timers.
class ConnectionWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;

    // A window started in its own directory with its own settings file.
    std::unique_ptr<StationWindow> startWindow(StationState &state, FakePrompts &prompts, const InstrumentPeer &peer,
        const QString &address, bool autoConnect, const QString &resultsFile = QString())
    {
        const QString directory = m_dir->filePath(QString::number(peer.port()));
        QDir().mkpath(directory);
        QDir::setCurrent(directory);
        textfile::writeLines(directory + "/Settings.bin", settingsLines(address, autoConnect, resultsFile, "Элемент"));
        return buildStationWindow(state, prompts, peer.port());
    }

    static QPushButton *enabledButton(StationWindow &window, const char *name)
    {
        auto *button = window.findChild<QPushButton *>(name);
        button->setEnabled(true); // the panel refresh would, with auto-connect off
        return button;
    }

private slots:
    void initTestCase() { m_previousDir = QDir::currentPath(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        QDir::setCurrent(m_previousDir);
        m_dir.reset();
    }

    void firstAutomaticAttemptAfterTheWatchdogAndOnePeriod()
    {
        InstrumentPeer automatic("127.0.53.1");
        InstrumentPeer manual("127.0.53.2");
        StationState stateA, stateB;
        FakePrompts promptsA, promptsB;
        QElapsedTimer sinceStart;
        sinceStart.start();
        auto windowA = startWindow(stateA, promptsA, automatic, "127.0.53.1", true);
        auto windowB = startWindow(stateB, promptsB, manual, "127.0.53.2", false);

        auto *reconnect = windowA->findChild<QTimer *>("TimerConnect");
        QVERIFY(!reconnect->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(reconnect->isActive(), Timeout); // the watchdog's first tick

        QTRY_VERIFY_WITH_TIMEOUT(automatic.lastIsOpen(), Timeout);
        // One watchdog tick and one full reconnect period at the least: never at once.
        QVERIFY2(sinceStart.elapsed() >= 2900, qPrintable(QString::number(sinceStart.elapsed())));
        QVERIFY(windowA->session().socket().isOpen());
        QCOMPARE(windowA->session().socket().port(), automatic.port());

        // Auto-connect off: the timer runs, its ticks do nothing.
        QVERIFY(windowB->findChild<QTimer *>("TimerConnect")->isActive());
        QVERIFY(manual.accepted.isEmpty());
        QVERIFY(promptsA.messages.isEmpty() && promptsA.errors.isEmpty());
    }

    void silentConnectionIsReopenedEveryPeriod()
    {
        InstrumentPeer silent("127.0.53.3");
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, silent, "127.0.53.3", true);
        window->findChild<QTimer *>("TimerConnect")->setInterval(300); // the same rule, sooner

        QTRY_VERIFY_WITH_TIMEOUT(silent.accepted.size() >= 3, Timeout);
        // Each tick closed the connection before it opened the next.
        QTRY_COMPARE_WITH_TIMEOUT(silent.openCount(), 1, Timeout);
        QCOMPARE(state.linkAlive, StationState::Flag(0));
        QVERIFY(prompts.errors.isEmpty());
    }

    void validFramesKeepTheConnectionAndStopReconnecting()
    {
        InstrumentPeer instrument("127.0.53.4");
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, instrument, "127.0.53.4", true);
        auto *reconnect = window->findChild<QTimer *>("TimerConnect");
        reconnect->setInterval(300);
        instrument.telemetry.start(20);

        QTRY_COMPARE_WITH_TIMEOUT(state.linkAlive, StationState::Flag(1), Timeout);
        QVERIFY(!reconnect->isActive());
        // Every valid frame is answered by one control frame.
        QTRY_VERIFY_WITH_TIMEOUT(instrument.received.size() >= 5 * frame::Size, Timeout);
        QCOMPARE(quint8(instrument.received.at(0)), frame::ControlType);
        QVERIFY(frame::isValid(reinterpret_cast<const quint8 *>(instrument.received.constData())));
        // Fifty more frames answered, a second of them: three reconnect periods, no new connection.
        const qsizetype answered = instrument.received.size();
        QTRY_VERIFY_WITH_TIMEOUT(instrument.received.size() >= answered + 50 * frame::Size, Timeout);
        QVERIFY(instrument.settle());
        QCOMPARE(instrument.accepted.size(), 1);
        QVERIFY(instrument.lastIsOpen());
    }

    void arrivingFrameIsAnsweredWithoutWaitingForThePoll()
    {
        InstrumentPeer instrument("127.0.53.7");
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, instrument, "127.0.53.7", true);
        window->findChild<QTimer *>("TimerConnect")->setInterval(300);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.lastIsOpen(), Timeout);
        window->findChild<QTimer *>("Timer_100Hz")->stop();

        instrument.send();
        QTRY_COMPARE_WITH_TIMEOUT(instrument.received.size(), qsizetype(frame::Size), Timeout);
        QCOMPARE(state.linkAlive, StationState::Flag(1));
    }

    void storedMeasurementReachesLogFileAndChart()
    {
        QLocale::setDefault(QLocale::c());
        InstrumentPeer instrument("127.0.53.8");
        const QString results = m_dir->filePath("results.txt");
        const QStringList header{
            "Объект: Элемент", "Саморазряд до 1В или 1ч", "Начало тестирования: 1/1/26", "Время,сут.   U,В"};
        QVERIFY(textfile::writeLines(results, header));
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, instrument, "127.0.53.8", true, results);
        QCOMPARE(window->session().log().lines(), header);
        window->findChild<QTimer *>("TimerConnect")->setInterval(300);

        // The instrument's first frame delivers stored measurement 1: one day, 10 V.
        frame::Bytes record{};
        frame::write16(&record[frame::telemetry::RecordNumber], 1);
        frame::write48(&record[frame::telemetry::Clock], 675000000);
        frame::write16(&record[frame::telemetry::AdcCode], 6250);
        frame::writeFloat(&record[frame::telemetry::CoefNoDivider], 625.0f);
        QTRY_VERIFY_WITH_TIMEOUT(instrument.lastIsOpen(), Timeout);
        instrument.send(record);

        QTRY_COMPARE_WITH_TIMEOUT(window->session().log().lineCount(), 5, Timeout);
        QCOMPARE(window->session().log().lines().last(), QString("1.00000000 10.000"));
        QCOMPARE(textfile::readLines(results), window->session().log().lines());
        const QList<QPointF> curve = window->findChild<SelfDischargeChart *>("ChartCHDCH")->shownPoints();
        QCOMPARE(curve.size(), 1);
        QCOMPARE(curve.at(0).y(), 10.0);
        QVERIFY(prompts.messages.isEmpty());
        QLocale::setDefault(QLocale::system());
    }

    void connectWithEmptyAddressSavesSilently()
    {
        InstrumentPeer peer("127.0.53.5");
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, peer, "", false);
        window->findChild<QLineEdit *>("EditOBJName")->setText("Новое имя");

        QTest::mouseClick(enabledButton(*window, "BConnect"), Qt::LeftButton);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(prompts.errors.isEmpty());
        QCOMPARE(textfile::readLines(QDir::current().filePath("Settings.bin")).value_or(QStringList()).value(16),
            QString("Новое имя"));
        QVERIFY(peer.settle());
        QVERIFY(peer.accepted.isEmpty());
        QVERIFY(!window->session().socket().isOpen());
    }

    void connectWithAnotherAddressWhileConnectedIsRefused()
    {
        InstrumentPeer peer("127.0.53.6");
        StationState state;
        FakePrompts prompts;
        auto window = startWindow(state, prompts, peer, "127.0.53.6", false);
        auto *address = window->findChild<QLineEdit *>("Edit_Server_IP");
        auto *connectButton = enabledButton(*window, "BConnect");
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen(), Timeout);

        const auto saved = textfile::readLines(QDir::current().filePath("Settings.bin"));
        address->setText("127.0.53.7");
        window->findChild<QLineEdit *>("EditOBJName")->setText("не записано");
        QTest::mouseClick(connectButton, Qt::LeftButton);
        QTRY_COMPARE(prompts.errors, QStringList{"Can't change value while socket is active"});
        QCOMPARE(textfile::readLines(QDir::current().filePath("Settings.bin")), saved);
        QVERIFY(peer.settle());
        QVERIFY(window->session().socket().isOpen());
        QVERIFY(peer.lastIsOpen());
        QCOMPARE(peer.accepted.size(), 1);

        // "Разъединить" closes at once.
        QTest::mouseClick(enabledButton(*window, "BDisconnect"), Qt::LeftButton);
        QVERIFY(!window->session().socket().isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!peer.lastIsOpen(), Timeout);
    }
};

QTEST_MAIN(ConnectionWindowTest)
#include "tst_connection_window.moc"
