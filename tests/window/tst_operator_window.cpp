#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/Frame.h"
#include "link/StationState.h"
#include "support/InstrumentPeer.h"
#include "support/Telemetry.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "window/StatusLine.h"

namespace {

constexpr int Timeout = 10000;

} // namespace

// The window asks before what cannot be taken back, and shows the instrument's own
// coefficients once heard: against a loopback instrument that sends what the test sets.
class OperatorWindowTest : public QObject {
    Q_OBJECT

    WindowFixture m_window;
    std::unique_ptr<InstrumentPeer> m_peer;
    Telemetry m_telemetry;
    QTimer m_frames;

    // A window that connects by itself to a peer on `address`, which sends
    // m_telemetry every 20 ms; `range` and `endVoltage` as Settings.bin gives them.
    bool openLinked(const char *address, const QString &range = QStringLiteral("0"),
        const QString &endVoltage = QStringLiteral("1"))
    {
        m_peer = std::make_unique<InstrumentPeer>(QLatin1String(address));
        if (!m_peer->listening())
            return false;
        const QString results = m_window.filePath("cell.txt");
        textfile::writeLines(results, {});
        QStringList settings = settingsLines(QLatin1String(address), true, results, QStringLiteral("АКБ-3"));
        settings[2] = range;
        settings[3] = endVoltage;
        m_window.writeSettings(settings);
        m_window.open(m_peer->port());
        m_window.control<QTimer>("TimerConnect")->setInterval(200);
        connect(&m_frames, &QTimer::timeout, m_peer.get(), [this] { m_peer->send(m_telemetry.frameBytes()); });
        m_frames.start(20);
        return QTest::qWaitFor([this] { return m_window.state.linkAlive == 1; }, Timeout);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        QVERIFY(m_window.begin());
        m_telemetry = Telemetry{};
    }
    void cleanup()
    {
        m_frames.stop();
        m_frames.disconnect();
        m_window.end();
        m_peer.reset();
    }

    // Settings.bin's "1" gives way to the instrument's coefficients; a value far from
    // the instrument's is asked about before "Задать" sends it, a near one is not.
    void coefficientsAreTheInstrumentsAndAFarOneIsAsked()
    {
        m_telemetry.coefficients[0] = 600.0f;
        m_telemetry.coefficients[1] = 120.0f;
        m_telemetry.coefficients[2] = 24.0f;
        m_telemetry.coefficients[3] = 4.8f;
        QVERIFY(openLinked("127.0.54.1"));
        const QStringList heard{"600", "120", "24", "4.8"};
        const char *fields[] = {"Edit_UScale", "Edit_UScale5", "Edit_UScale25", "Edit_UScale125"};
        for (int i = 0; i < 4; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(m_window.control<QLineEdit>(fields[i])->text(), heard[i], Timeout);

        auto *password = m_window.control<QLineEdit>("EditPASSWORD");
        QTRY_VERIFY_WITH_TIMEOUT(password->isEnabled(), Timeout);
        QTest::keyClicks(password, "8093");
        QVERIFY(m_window.clickWhenEnabled("RadioB_HAND", Timeout));
        auto *field = m_window.control<QLineEdit>("Edit_UScale");
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), Timeout);
        QSignalSpy raised(&m_window->session(), &InstrumentSession::requestRaised);

        field->setText("300"); // half the instrument's: asked, and "Нет" sends nothing
        m_window.prompts.questionAnswers = {false};
        QVERIFY(m_window.clickWhenEnabled("Button_UScale", Timeout));
        QCOMPARE(m_window.prompts.questions.size(), 1);
        QVERIFY2(m_window.prompts.questions.front().contains("600 ед. АЦП/В: новый на 50 % меньше"),
            qPrintable(m_window.prompts.questions.front()));
        QCOMPARE(raised.size(), 0);
        m_window.prompts.questionAnswers = {true};
        QVERIFY(m_window.clickWhenEnabled("Button_UScale", Timeout));
        QCOMPARE(raised.size(), 1);
        QCOMPARE(raised.front().at(1).toString(), QStringLiteral("300"));

        field->setText("610"); // within 5 %: no question
        QVERIFY(m_window.clickWhenEnabled("Button_UScale", Timeout));
        QCOMPARE(m_window.prompts.questions.size(), 2);
        QCOMPARE(raised.size(), 2);
    }

    // START with the end voltage at or above the Object's: asked, "Нет" starts nothing.
    void startAtOrAboveTheVoltageIsAsked()
    {
        m_telemetry.switchStatus = frame::telemetry::MeasuringSwitchOnBit | frame::telemetry::Div25OnBit;
        m_telemetry.code = 315; // 12.6 V through 1:25
        QVERIFY(openLinked("127.0.54.2", "2", "13")); // "75В", 13 V
        // Settings.bin's file name goes with no test and nothing waiting: one chosen anew.
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{m_window.filePath("new.txt"), 0};
        QVERIFY(m_window.clickWhenEnabled("ButtonSelfRezFile", Timeout));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window.state.resultsFileName.isEmpty(), Timeout);
        QSignalSpy started(&m_window->session(), &InstrumentSession::testStarted);
        m_window.prompts.questionAnswers = {false};
        QVERIFY(m_window.clickWhenEnabled("ButtonSTART1", Timeout));
        QCOMPARE(m_window.prompts.questions.size(), 1);
        QVERIFY(m_window.prompts.questions.front().startsWith(
            "Конечное напряжение 13 В не ниже напряжения Объекта сейчас, 12.6 В"));
        QCOMPARE(started.size(), 0);

        m_window.control<QLineEdit>("EditDCHSelfEndU")->setText("10.5");
        QVERIFY(m_window.clickWhenEnabled("ButtonSTART1", Timeout));
        QCOMPARE(m_window.prompts.questions.size(), 1); // below the voltage: not asked
        QCOMPARE(started.size(), 1);
    }

    // "Прекратить" and closing while the instrument runs a test are asked; a signal's
    // close is not.
    void stopAndCloseDuringATestAreAsked()
    {
        m_telemetry.mode = 2; // a test runs
        QVERIFY(openLinked("127.0.54.3"));
        QSignalSpy stopped(&m_window->session(), &InstrumentSession::testStopped);
        m_window.prompts.questionAnswers = {false, false};
        QVERIFY(m_window.clickWhenEnabled("ButtonSTOP1", Timeout));
        QCOMPARE(stopped.size(), 0);
        QVERIFY(m_window.prompts.questions.value(0).startsWith("Прекратить тест Объекта «АКБ-3»?"));

        m_window->show();
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window.prompts.questions.value(1).startsWith("Идёт тест Объекта «АКБ-3». Закрыть окно?"));

        m_window->closeUnasked();
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_window.prompts.questions.size(), 2);
        QCOMPARE(stopped.size(), 0);
    }

    // A red field says why in its tooltip, and in the status line while it has the
    // focus; the range is a plain list with its step beside it.
    void aRedFieldSaysWhy()
    {
        QStringList settings = settingsLines(QString(), false);
        settings[2] = QStringLiteral("1"); // "15В"
        settings[3] = QStringLiteral("9");
        m_window.writeSettings(settings);
        m_window.open();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(&m_window.window()));
        auto *end = m_window.control<QLineEdit>("EditDCHSelfEndU");
        const QString why = QStringLiteral("больше 8 В");
        const QString allowed = QStringLiteral("допустимо от 0.08 до 8 В на диапазоне 15В");
        QTRY_VERIFY_WITH_TIMEOUT(end->toolTip().startsWith(why + u'\n' + allowed + u'\n'), Timeout);
        QVERIFY(m_window->statusLine().message().isEmpty()); // not while elsewhere
        end->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->statusLine().message(),
            QStringLiteral("Конечное напряжение: ") + why + QStringLiteral("; ") + allowed, Timeout);
        QVERIFY(m_window.control("LabelStatusMessage")->isVisible());

        end->setText(QStringLiteral("7.5"));
        QTRY_VERIFY_WITH_TIMEOUT(end->toolTip().startsWith(allowed + u'\n'), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->statusLine().message().isEmpty(), Timeout);
        auto *range = m_window.control<QComboBox>("ComboBoxURange");
        QVERIFY(!range->isEditable());
        QCOMPARE(m_window.control<QLabel>("LabelRangeStep")->text(), QStringLiteral("шаг 8 мВ"));
        range->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_window.control<QLabel>("LabelRangeStep")->text(), QStringLiteral("шаг 40 мВ"), Timeout);
    }

    // Each colour dialog opens on the colour the clicked element has.
    void theColourDialogOpensOnTheElementsColour()
    {
        QStringList settings = settingsLines(QString(), false);
        settings[7] = QStringLiteral("16777215"); // a white background, the grid grey, the curve green
        m_window.writeSettings(settings);
        m_window.open();
        m_window.control<QTabWidget>("PageControl")->setCurrentIndex(1);
        const std::pair<const char *, quint32 StationState::*> swatches[] = {
            {"PanelColor_ChartBackGround", &StationState::chartBackColour},
            {"PanelColor_ChartGrid", &StationState::chartGridColour},
            {"PanelColorLineSeriesCHDCHU", &StationState::chartLineColour},
        };
        for (const auto &[name, colour] : swatches) {
            QTest::mouseClick(m_window.control(name), Qt::LeftButton);
            QCOMPARE(m_window.prompts.colourStarts.last(), m_window.state.*colour);
        }
        QCOMPARE(m_window.prompts.colourStarts, (QList<quint32>{0xFFFFFF, 8421504, 65280}));
    }

    // With auto-connect off, a station whose instrument runs a test reconnects by
    // itself after the link drops and says so; "Разъединить" ends that.
    void aRunningTestReconnectsByItself()
    {
        m_telemetry.mode = 2;
        m_peer = std::make_unique<InstrumentPeer>(QStringLiteral("127.0.54.4"));
        QVERIFY(m_peer->listening());
        m_window.writeSettings(settingsLines(QStringLiteral("127.0.54.4"), false, QString(), QStringLiteral("АКБ-3")));
        m_window.open(m_peer->port());
        m_window.control<QTimer>("TimerConnect")->setInterval(200);
        connect(&m_frames, &QTimer::timeout, m_peer.get(), [this] { m_peer->send(m_telemetry.frameBytes()); });
        m_frames.start(20);
        QVERIFY(m_window.clickWhenEnabled("BConnect", Timeout));
        QTRY_COMPARE_WITH_TIMEOUT(m_window.state.linkAlive, StationState::Flag(1), Timeout);
        QVERIFY(m_window.state.testActive);

        auto *mode = m_window.control<QLabel>("LabelModeState");
        m_frames.stop(); // the instrument falls silent
        QTRY_COMPARE_WITH_TIMEOUT(mode->text(), QStringLiteral("переподключение…"), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->accepted.size() >= 2, Timeout);
        m_frames.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(m_window.state.linkAlive, StationState::Flag(1), Timeout);
        QVERIFY(m_window.prompts.errors.isEmpty());

        // Disconnected by hand: the link stays down, however long.
        QVERIFY(m_window.clickWhenEnabled("BDisconnect", Timeout));
        m_frames.stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_window.state.linkAlive, StationState::Flag(0), Timeout);
        const qsizetype connections = m_peer->accepted.size();
        QTest::qWait(1000); // five reconnect periods
        QVERIFY(m_peer->settle());
        QCOMPARE(m_peer->accepted.size(), connections);
        QVERIFY(mode->text() != QStringLiteral("переподключение…"));
    }
};

QTEST_MAIN(OperatorWindowTest)
#include "tst_operator_window.moc"
