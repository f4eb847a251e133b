#include "InstrumentServer.h"

#include "session/InstrumentSession.h"
#include "station/AlarmFeed.h"
#include "station/EventJournal.h"
#include "station/LiveAnalysis.h"
#include "station/StationWatch.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "support/FakePrompts.h"
#include "support/FakeSessionInputs.h"
#include "support/JournalTexts.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Timeout = 20000;

// Where each expected beginning stands in the journal, in order; -1 where missing.
int indexStartingWith(const QStringList &texts, const QString &beginning, int from = 0)
{
    for (int i = from; i < texts.size(); ++i)
        if (texts[i].startsWith(beginning))
            return i;
    return -1;
}

} // namespace

// A session watched as the window and the headless station watch it: the journal
// hears its events in order, the analysis follows its log, the alarms know its facts.
class StationWatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    StationState m_state;
    LineListLog m_log;
    FakePrompts m_prompts;
    FakeSessionInputs m_inputs;
    std::unique_ptr<InstrumentServer> m_sim;
    std::unique_ptr<InstrumentSession> m_session;
    std::unique_ptr<StationWatch> m_watch;

    bool startSession(const char *address)
    {
        SimOptions options;
        options.address = QHostAddress(QLatin1String(address));
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 1200;
        options.instrument.measurePeriodSeconds = 60;
        m_sim = std::make_unique<InstrumentServer>(options, [](const QString &) {});
        if (!m_sim->listen())
            return false;
        m_inputs.address = QLatin1String(address);
        m_session = std::make_unique<InstrumentSession>(m_state, m_log, m_inputs, m_prompts, m_sim->port());
        m_watch = std::make_unique<StationWatch>(*m_session, m_dir->path(), [] { return QStringLiteral("Cell 5"); });
        m_watch->start();
        return true;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = StationState{};
        m_log.clear();
        m_prompts = FakePrompts{};
    }
    void cleanup()
    {
        m_watch.reset();
        m_session.reset();
        m_sim.reset();
        m_dir.reset();
    }

    // A whole test through the link: the journal holds its events in their order,
    // one line each; the analysis has every measurement; the alarms' facts follow.
    void journalOfATest()
    {
        QVERIFY(startSession("127.0.88.1"));
        m_state.resultsFileName = m_dir->filePath("cell.txt");
        m_state.newFileChosen = 1;
        // A day; 10.8 V is beyond the 3 V range's codes, so code 0 goes: it ends by time.
        m_inputs.typed = {0, QStringLiteral("10.8"), QStringLiteral("1"), 3, {}};
        m_session->startTest({"Cell 5", "10.8", "1", "сут"});
        m_session->connectNow();
        QTRY_VERIFY_WITH_TIMEOUT(m_log.lineCount() >= 4 + 6, Timeout);
        const SessionFacts running = m_watch->alarms().facts();
        QVERIFY(running.instrumentHeard);
        QVERIFY(running.lastMeasurementMs.has_value());
        QVERIFY(!running.stoppedByOperator);
        QCOMPARE(running.objectName, QStringLiteral("Cell 5"));

        // The link lost for a while, then back.
        m_sim->setTelemetryPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_state.linkAlive == 0, Timeout);
        m_sim->setTelemetryPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_state.linkAlive == 1, Timeout);
        const qsizetype logged = m_log.lineCount() + 2;
        QTRY_VERIFY_WITH_TIMEOUT(m_log.lineCount() >= logged, Timeout);

        m_session->stopTest();
        QVERIFY(m_watch->alarms().facts().stoppedByOperator);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sim->instrument().testRunning(), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_state.testActive == 0, Timeout);
        m_watch->journal().flush();

        const QStringList texts = journalTexts(m_dir->path());
        const QStringList expected{
            QStringLiteral("START: Объект «Cell 5»; Саморазряд до 10.8В или 1сут; файл результатов: "),
            QStringLiteral("соединение открыто: 127.0.88.1"),
            QStringLiteral("связь с прибором есть"),
            QStringLiteral("измерение записано: запись 1, "),
            QStringLiteral("измерение записано: запись 2, "),
            QStringLiteral("связь с прибором потеряна"),
            QStringLiteral("связь с прибором восстановлена после перерыва "),
            QStringLiteral("измерение записано: "),
            QStringLiteral("STOP: тест прерван пользователем"),
            QStringLiteral("тест окончен в приборе"),
        };
        int at = 0;
        for (const QString &beginning : expected) {
            at = indexStartingWith(texts, beginning, at);
            QVERIFY2(at >= 0, qPrintable(beginning + "\n" + texts.join(u'\n')));
        }
        QVERIFY2(texts[0].endsWith("cell.txt"), qPrintable(texts[0]));
        // The first record comes in the frame that first shows the test running.
        QCOMPARE(texts.count(QStringLiteral("тест идёт в приборе")), 1);
        // Every measurement logged once, in order.
        int records = 0;
        for (const QString &text : texts)
            if (text.startsWith(QStringLiteral("измерение записано: запись %1,").arg(records + 1)))
                ++records;
        QCOMPARE(records, int(m_log.lineCount()) - 4 - 1);
        QCOMPARE(m_watch->analysis().figures().measurements, records);
        QVERIFY(m_watch->analysis().figures().interrupted);
    }

    // The analysis's window and limits set on the window reach Station.ini a moment
    // later, beside the file's other sections.
    void analysisSettingsSaved()
    {
        QVERIFY(startSession("127.0.88.2"));
        const QString ini = m_dir->filePath("Station.ini");
        {
            QSettings other(ini, QSettings::IniFormat);
            other.setValue("store/archive", "false");
        }
        AnalysisSettings settings;
        settings.window = {WindowMode::LastHours, 12.0};
        settings.limits = {1.5, 4.0};
        m_watch->setAnalysisSettings(settings);
        QCOMPARE(m_watch->analysis().settings(), settings);
        m_watch->flushSettings();
        QCOMPARE(AnalysisSettings::load(ini), settings);
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("store/archive").toString(), QStringLiteral("false"));
        QTRY_VERIFY_WITH_TIMEOUT(journalTexts(m_dir->path()).contains("настройки сохранены в Station.ini"), Timeout);
    }
};

QTEST_GUILESS_MAIN(StationWatchTest)
#include "tst_station_watch.moc"
