#include "e2e/station_fixture.h"
#include "support/FullDisk.h"
#include "support/PermissionOverride.h"

#include "InstrumentServer.h"

#include "window/AlarmBanner.h"
#include "window/SelfDischargeChart.h"
#include "window/StationWindow.h"

#include "station/EventJournal.h"
#include "station/StationWatch.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "panel/AccessCode.h"
#include "results/ResultsFile.h"
#include "results/ResultsLog.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <numeric>

using namespace e2e;

namespace {

constexpr int Timeout = 15000;

// Every message box stays open for a while, its own event loop running, as
// QMessageBox::exec does until the operator presses OK.
class SlowOperatorPrompts : public FakePrompts {
public:
    int boxMs = 4000;
    int open = 0;
    int mostOpenAtOnce = 0;

    void showMessage(const QString &text) override
    {
        messages.append(text);
        ++open;
        mostOpenAtOnce = qMax(mostOpenAtOnce, open);
        QEventLoop box;
        QTimer::singleShot(boxMs, &box, &QEventLoop::quit);
        box.exec();
        --open;
    }
};

} // namespace

// The window as the operator works it, against the instrument over loopback:
// what the executable alone cannot show from outside.
class StationWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InstrumentServer> m_instrument;
    WindowFixture m_window;

    bool clickWhenEnabled(const char *name) { return m_window.clickWhenEnabled(name, Timeout); }

    // The instrument on its own address, a working directory with Settings.bin,
    // the window built in it and connected by "Подключиться".
    bool startConnected(const SimOptions &options, const QStringList &settings)
    {
        m_instrument = std::make_unique<InstrumentServer>(options);
        if (!m_instrument->listen())
            return false;
        m_window.writeSettings(settings);
        m_window.open(m_instrument->port());
        return clickWhenEnabled("BConnect") &&
            QTest::qWaitFor([this] { return m_window.state.linkAlive == 1; }, Timeout);
    }

    static SimOptions options(const char *address, double speed)
    {
        SimOptions o = instrumentOptions(address);
        o.port = 0;
        o.framesPerSecond = 50;
        o.speed = speed;
        return o;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { QVERIFY(m_window.begin()); }
    void cleanup()
    {
        m_window.close();
        m_instrument.reset();
        m_window.end();
    }

    // File choice, the task, START with the 75 V range, measurements arriving
    // through 1:25 into log, file and chart, then STOP.
    void testFromFileChoiceToStop()
    {
        QVERIFY(startConnected(options("127.0.72.1", 1200), settingsLines("127.0.72.1", false)));
        const QString results = m_window.filePath("cell.txt");
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{results, 0};
        QVERIFY(clickWhenEnabled("ButtonSelfRezFile"));
        QCOMPARE(m_window.prompts.saveDialogs.size(), 1);
        QCOMPARE(m_window.prompts.saveDialogs[0].title, ResultsFile::DialogTitle);
        QCOMPARE(m_window.state.resultsFileName, results);
        QCOMPARE(QFile(results).size(), 0);

        auto *objectName = m_window.control<QLineEdit>("EditOBJName");
        QTRY_VERIFY_WITH_TIMEOUT(objectName->isEnabled(), Timeout);
        QTest::keyClicks(objectName, "Cell 3");
        m_window.control<QComboBox>("ComboBoxURange")->setCurrentIndex(2); // "75В": 1:25
        m_window.control<QComboBox>("ComboBoxDCHSelfEndT")->setCurrentIndex(3); // one day
        QVERIFY(clickWhenEnabled("ButtonSTART1"));
        QCOMPARE(
            m_window->session().log().lines().mid(0, 2), QStringList({"Объект: Cell 3", "Саморазряд до 1В или 1сут"}));
        QCOMPARE(textfile::readLines("Settings.bin").value_or(QStringList()).value(10), results);

        const Instrument &device = m_instrument->instrument();
        QTRY_VERIFY_WITH_TIMEOUT(device.testRunning(), Timeout);
        QCOMPARE(device.switchStatus() & (frame::telemetry::Div25OnBit | frame::telemetry::MeasuringSwitchOnBit),
            frame::telemetry::Div25OnBit | frame::telemetry::MeasuringSwitchOnBit);
        QCOMPARE(device.endTicks(), quint64(675000000));
        QCOMPARE(device.endCode(), quint16(25));

        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().log().lineCount() >= 4 + 5, Timeout);
        const QStringList logged = m_window->session().log().lines();
        QCOMPARE(textfile::readLines(results), logged);
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        for (const double volts : reading.volts)
            QVERIFY2(volts > 12.5 && volts < 12.7, qPrintable(QString::number(volts)));
        QCOMPARE(m_window->findChild<SelfDischargeChart *>("ChartCHDCH")->shownPoints().size(), reading.days.size());

        QVERIFY(clickWhenEnabled("ButtonSTOP2"));
        QCOMPARE(m_window.prompts.questions.size(), 1); // asked first; the answer here is yes
        QVERIFY(m_window.prompts.questions.front().startsWith(QStringLiteral("Прекратить тест Объекта «Cell 3»?")));
        const QStringList stopped = m_window->session().log().lines();
        QVERIFY(stopped.last().startsWith("Прервано пользователем: "));
        QVERIFY(m_window.state.resultsFileName.isEmpty());
        QCOMPARE(textfile::readLines(results), stopped.mid(0, stopped.size() - 1));
        QCOMPARE(textfile::readLines("Settings.bin").value_or(QStringList()).value(10), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!device.testRunning() && device.records().size() == 0, Timeout);
        QCOMPARE(device.switchStatus() & frame::telemetry::Div25OnBit, 0);
        // Records delivered after STOP go nowhere: ten more frames answered, the file as it was.
        const quint64 answered = m_instrument->counts().controlFramesReceived;
        QTRY_VERIFY_WITH_TIMEOUT(m_instrument->counts().controlFramesReceived >= answered + 10, Timeout);
        QCOMPARE(textfile::readLines(results), stopped.mid(0, stopped.size() - 1));
        QVERIFY(m_window.prompts.messages.isEmpty() && m_window.prompts.errors.isEmpty());
    }

    void manualModeOpensOnlyWithTheAccessCode_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("storedCode"); // -1: no code file before the first run
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("wrongCode");
        QTest::newRow("first run, default code") << "127.0.72.2" << -1 << "8093"
                                                 << "809";
        QTest::newRow("code set for this station") << "127.0.72.3" << 4711 << "4711"
                                                   << "8093";
    }

    // Only the access code opens manual mode; in it the operator works the
    // instrument's dividers and coefficients, and losing the code ends it.
    void manualModeOpensOnlyWithTheAccessCode()
    {
        QFETCH(QString, address);
        QFETCH(int, storedCode);
        QFETCH(QString, code);
        QFETCH(QString, wrongCode);
        const QString codeFile = m_window.filePath(AccessCode::FileName);
        if (storedCode >= 0)
            QVERIFY(AccessCode::store(codeFile, quint64(storedCode), 1000));
        const QByteArray asciiAddress = address.toLatin1();
        QVERIFY(startConnected(options(asciiAddress.constData(), 1), settingsLines(address, false)));
        QVERIFY(QFile::exists(codeFile));

        auto *password = m_window.control<QLineEdit>("EditPASSWORD");
        auto *manual = m_window.control<QRadioButton>("RadioB_HAND");
        QTRY_VERIFY_WITH_TIMEOUT(password->isEnabled(), Timeout);
        QSignalSpy panelPasses(m_window.control<QTimer>("TimerRdr"), &QTimer::timeout);
        QTest::keyClicks(password, wrongCode);
        QTRY_VERIFY_WITH_TIMEOUT(panelPasses.size() >= 2, Timeout);
        QVERIFY(!manual->isEnabled());
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window.control("LabelPasswordWrong")->isHidden(), Timeout); // "неверный код"

        password->clear();
        QVERIFY(m_window.control("LabelPasswordWrong")->isHidden());
        QTest::keyClicks(password, code);
        QVERIFY(clickWhenEnabled("RadioB_HAND"));
        QVERIFY(manual->isChecked());
        const Instrument &device = m_instrument->instrument();
        QTRY_COMPARE_WITH_TIMEOUT(device.mode(), quint8(Instrument::Manual), Timeout);

        QVERIFY(clickWhenEnabled("ButtonDiv5_On"));
        QTRY_VERIFY_WITH_TIMEOUT(device.switchStatus() & frame::telemetry::Div5OnBit, Timeout);
        auto *coefficient = m_window.control<QLineEdit>("Edit_UScale");
        QTRY_VERIFY_WITH_TIMEOUT(coefficient->isEnabled(), Timeout);
        coefficient->selectAll();
        QTest::keyClicks(coefficient, "600");
        // In manual mode the frames carry the fields' coefficients; "Задать" has one adopted.
        QTRY_COMPARE_WITH_TIMEOUT(m_window.state.coefficientToSendNoDivider, 600.0f, Timeout);
        QVERIFY(clickWhenEnabled("Button_UScale"));
        QTRY_COMPARE_WITH_TIMEOUT(device.coefficients()[0], 600.0f, Timeout);

        // One character gone: automatic at the next pass, and the instrument told so.
        QTest::keyClick(password, Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(!manual->isEnabled(), Timeout);
        QVERIFY(m_window.control<QRadioButton>("RadioB_AUTO")->isChecked());
        QVERIFY(!m_window.control("ButtonDiv5_Off")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(device.mode(), quint8(Instrument::Idle), Timeout);
    }

    // Saves that keep failing in a fast test are one episode and one box, open a while
    // as a box is: the link goes on behind it, every valid frame answered once on the
    // one connection; once closed the window stays free for the rest of the episode
    // (no box again after OK, "Прекратить" there to press), and the banner says at
    // once how many measurements wait in the instrument. Once writing works again
    // every record is in the file once.
    void oneBoxWhileTheFileDoesNotSave()
    {
        SKIP_WITHOUT_FULL_DISK();
        const QString folder = m_window.filePath("results");
        QVERIFY(QDir().mkpath(folder));
        const QString results = folder + "/cell.txt";
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 5")));
        SimOptions instrumentOptions = options("127.0.74.1", 600); // 10 records a second
        instrumentOptions.framesPerSecond = 200;
        instrumentOptions.instrument.testAtPowerUpSeconds = 1e6;
        m_instrument = std::make_unique<InstrumentServer>(instrumentOptions);
        QVERIFY(m_instrument->listen());
        textfile::writeLines(m_window.filePath("Settings.bin"), settingsLines("127.0.74.1", false, results, "Cell 5"));
        SlowOperatorPrompts prompts;
        prompts.boxMs = 2000;
        m_window.open(m_instrument->port(), &prompts);
        QVERIFY(clickWhenEnabled("BConnect"));
        QTRY_VERIFY_WITH_TIMEOUT(m_window.state.linkAlive == 1, Timeout);
        QSignalSpy notSaved(&m_window->session(), &InstrumentSession::measurementNotSaved);

        ResultsLog &log = m_window->session().log();
        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() >= 4 + 2, Timeout);
        auto *banner = m_window.control<AlarmBanner>("AlarmBanner");
        {
            const FullDisk limit(QFileInfo(results).size());
            const auto boxes = [&prompts] { return prompts.messages.filter(QStringLiteral("Причина: ")).size(); };
            QTRY_COMPARE_WITH_TIMEOUT(boxes(), 1, Timeout);
            QCOMPARE(m_window.state.linkAlive, 1);
            // The box closed (OK), the instrument offering its records again and again.
            QTRY_VERIFY_WITH_TIMEOUT(prompts.open == 0, 3 * Timeout);
            const qsizetype failuresAtOk = notSaved.size();
            QTRY_VERIFY_WITH_TIMEOUT(notSaved.size() > failuresAtOk + 20, Timeout);
            QCOMPARE(boxes(), 1);
            QVERIFY(m_window.control("ButtonSTOP1")->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!banner->isHidden() &&
                    banner->text().startsWith(QStringLiteral("Результаты не сохраняются, в приборе ждут: ")),
                Timeout);
            QVERIFY(banner->toolTip().contains(QDir::toNativeSeparators(results)));
        }
        const qsizetype linesAfterBoxes = log.lineCount();
        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() > linesAfterBoxes + 3, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!banner->text().startsWith(QStringLiteral("Результаты не сохраняются")), Timeout);

        m_instrument->setTelemetryPaused(true);
        const InstrumentServer::WireCounts &counts = m_instrument->counts();
        QTRY_COMPARE_WITH_TIMEOUT(counts.controlFramesReceived, counts.validFramesSent, Timeout);
        QCOMPARE(counts.connections, quint64(1));
        QVERIFY(counts.validFramesSent > 500);
        QCOMPARE(prompts.mostOpenAtOnce, 1);
        // The file-size limit stops the event journal too: its one word may stand beside it.
        QCOMPARE(prompts.messages.filter(ResultsFile::SaveFailedMessage + u'\n').size(), 1);
        QVERIFY2(prompts.messages.size() == 1 ||
                (prompts.messages.size() == 2 && prompts.messages.filter("Журнал событий").size() == 1),
            qPrintable(prompts.messages.join(u'|')));

        QCOMPARE(textfile::readLines(results), log.lines());
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QList<int> expected(reading.days.size());
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, 60), expected);
        qInfo("%d boxes for %d failures; %llu frames answered", int(prompts.messages.size()), int(notSaved.size()),
            static_cast<unsigned long long>(counts.controlFramesReceived));
        m_window.close(); // before the prompts it reports to
    }

    // The results file's folder gone in the middle of a test: "Файл..." is there to
    // press although the test runs; the file chosen takes the log as it stands and
    // the measurements that waited in the instrument, none lost, none twice, and
    // Settings.bin names it at once.
    void anotherFileTakesTheWaitingMeasurements()
    {
        const QString folder = m_window.filePath("results");
        QVERIFY(QDir().mkpath(folder));
        const QString results = folder + "/cell.txt";
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 6")));
        SimOptions instrumentOptions = options("127.0.72.6", 300); // 5 records a second
        instrumentOptions.instrument.testAtPowerUpSeconds = 1e6;
        QVERIFY(startConnected(instrumentOptions, settingsLines("127.0.72.6", false, results, "Cell 6")));
        ResultsLog &log = m_window->session().log();
        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() >= 4 + 2, Timeout);
        QVERIFY(!m_window.control("ButtonSelfRezFile")->isEnabled()); // a test runs

        QVERIFY(QDir(folder).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(m_window->session().resultsFile().saveFailing(), Timeout);
        const Instrument &device = m_instrument->instrument();
        QTRY_VERIFY_WITH_TIMEOUT(device.records().size() >= 3, Timeout);
        const QString other = m_window.filePath("cell-2.txt");
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{other, 0};
        QVERIFY(clickWhenEnabled("ButtonSelfRezFile"));
        QCOMPARE(m_window.state.resultsFileName, other);
        QCOMPARE(textfile::readLines(m_window.filePath("Settings.bin")).value_or(QStringList()).value(10), other);
        QTRY_VERIFY_WITH_TIMEOUT(device.records().size() <= 1, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() > 4 + 5, Timeout);
        QVERIFY(!m_window->session().resultsFile().saveFailing());

        m_instrument->setTelemetryPaused(true);
        QTRY_COMPARE_WITH_TIMEOUT(textfile::readLines(other), std::optional<QStringList>(log.lines()), Timeout);
        const ResultsReading reading = readResults(other);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QCOMPARE(reading.header, resultsHeader("Cell 6"));
        QList<int> expected(reading.days.size());
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, 60), expected);
        QCOMPARE(m_window.prompts.messages.size(), 1);
        m_window->watch().journal().flush();
        QFile journal(m_window.filePath("station.log"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(journal.readAll());
        QVERIFY(lines.contains(QStringLiteral("файл результатов сменён, пока он не сохранялся: ") +
            QDir::toNativeSeparators(results) + QStringLiteral(" -> ") + QDir::toNativeSeparators(other)));
        QVERIFY(lines.contains(QStringLiteral("файл результатов ") + QDir::toNativeSeparators(other) +
            QStringLiteral(" снова сохраняется")));
    }

    void failedSaveKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("full file system") << "127.0.72.4" << true;
        // A writable file in a read-only folder is written in place: both must refuse.
        QTest::newRow("read-only folder and file") << "127.0.72.5" << false;
    }

    // A save that cannot be written shows the message and leaves the last whole
    // file; the measurement is taken back out of the log and not acknowledged, so
    // the instrument keeps it; once writing works again every record is there, once.
    void failedSaveKeepsThePreviousFile()
    {
        QFETCH(QString, address);
        QFETCH(bool, fullDisk);
        const QString folder = m_window.filePath("results");
        QVERIFY(QDir().mkpath(folder));
        const QString results = folder + "/cell.txt";
        QVERIFY(textfile::writeLines(results, resultsHeader("Cell 4")));
        SimOptions instrumentOptions = options(address.toLatin1().constData(), 300); // 5 records a second
        instrumentOptions.instrument.testAtPowerUpSeconds = 1e6;
        QVERIFY(startConnected(instrumentOptions, settingsLines(address, false, results, "Cell 4")));

        ResultsLog &log = m_window->session().log();
        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() >= 4 + 2, Timeout);
        // Saved at once on the window's thread: the file is the log.
        QCOMPARE(textfile::readLines(results), log.lines());
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const qsizetype linesBefore = log.lineCount();
        QSignalSpy notSaved(&m_window->session(), &InstrumentSession::measurementNotSaved);
        {
            std::unique_ptr<FullDisk> limit;
            std::unique_ptr<WithoutPermissionOverride> noOverride;
            if (fullDisk) {
                SKIP_WITHOUT_FULL_DISK();
                limit = std::make_unique<FullDisk>(before.size());
            } else {
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                QVERIFY(QFile::setPermissions(results, QFile::ReadOwner));
                noOverride = std::make_unique<WithoutPermissionOverride>();
                if (!noOverride->holds()) {
                    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                    QFile::setPermissions(results, QFile::ReadOwner | QFile::WriteOwner);
                    QSKIP(qPrintable(WithoutPermissionOverride::failureReason()));
                }
            }
            QTRY_VERIFY_WITH_TIMEOUT(notSaved.size() >= 3, Timeout);
            // One box for the whole time; beside it at most the event journal's one word
            // that it cannot write either.
            const QStringList &messages = m_window.prompts.messages;
            QCOMPARE(messages.filter(QStringLiteral("Причина: ")).size(), 1);
            QCOMPARE(messages.filter(ResultsFile::SaveFailedMessage + u'\n').size(), 1);
            QVERIFY2(messages.size() == 1 || (messages.size() == 2 && messages.filter("Журнал событий").size() == 1),
                qPrintable(messages.join(u'|')));
            QCOMPARE(log.lineCount(), linesBefore);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            file.close();
        }
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(results, QFile::ReadOwner | QFile::WriteOwner));

        QTRY_VERIFY_WITH_TIMEOUT(log.lineCount() > linesBefore + 2, Timeout);
        QCOMPARE(textfile::readLines(results), log.lines());
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        QList<int> expected(reading.days.size());
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(reading, 60), expected);
    }
};

QTEST_MAIN(StationWindowTest)
#include "tst_station_window.moc"
