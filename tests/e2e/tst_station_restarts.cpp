#include "e2e/station_fixture.h"

#include "InstrumentServer.h"
#include "store/store_fixture.h"

#include "base/TextFile.h"
#include "support/JournalTexts.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

using namespace e2e;
using namespace storetest;

namespace {

constexpr int Timeout = 60000;

} // namespace

// An instrument that restarts in the middle of a test, or comes back without it: the
// station says so, loses no measurement, and tells a lost test from an ended one.
class StationRestartsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString prepare(const char *address)
    {
        m_dir = QTemporaryDir();
        const QString results = m_dir.filePath("cell.txt");
        if (!textfile::writeLines(results, resultsHeader("Cell 2")) ||
            !textfile::writeLines(m_dir.filePath("Settings.bin"),
                settingsLines(QLatin1String(address), true, results, QStringLiteral("Cell 2"))))
            return {};
        return results;
    }

    // Whether the journal has a line matching `pattern` yet.
    std::function<bool()> journalHas(const QString &pattern) const
    {
        return [this, pattern] { return !journalTexts(m_dir.path()).filter(QRegularExpression(pattern)).isEmpty(); };
    }

    // Runs the headless station against the instrument until `done`, then stops it;
    // the journal's texts.
    void runUntil(InstrumentServer &instrument, const std::function<bool()> &done, QStringList &journal)
    {
        StationProcess station(m_dir.path());
        QVERIFY(station.start({"--headless"}));
        QTRY_VERIFY2_WITH_TIMEOUT(done(), qPrintable(journalTexts(m_dir.path()).join(u'\n')), Timeout);
        // Every record the instrument holds delivered and answered before the stop.
        QTRY_COMPARE_WITH_TIMEOUT(instrument.instrument().records().size(), 0, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(station.catches(SIGTERM), Timeout);
        station.send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station.running(), Timeout);
        journal = journalTexts(m_dir.path());
    }

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station first (STATION_BINARY_DIR names the build)");
    }

    // Restarted with its clock at 0 and the test going on: 4,057 of 4,058 measurements
    // were dropped by the store as "already stored", with no word. Now the journal and
    // an alarm say so, the file's days go on past each restart, and the file and the
    // archive hold every measurement the instrument let go of, once, in order.
    void restartMidTestLosesNothing()
    {
        const QString results = prepare("127.0.88.60");
        QVERIFY(!results.isEmpty());
        SimOptions options = instrumentOptions("127.0.88.60");
        options.framesPerSecond = 100;
        options.speed = 1200;
        options.instrument.testAtPowerUpSeconds = 10 * 86400;
        options.instrument.restartEverySeconds = 3600;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        QStringList journal;
        runUntil(
            instrument, [&] { return readResults(results).days.size() >= 200; }, journal);
        if (QTest::currentTestFailed())
            return;
        const ResultsReading reading = readResults(results);
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        const RecordMemory &memory = instrument.instrument().records();
        const qsizetype released = qsizetype(memory.storedTotal()) - memory.size();
        QCOMPARE(reading.days.size(), released);
        for (qsizetype i = 1; i < reading.days.size(); ++i)
            QVERIFY2(reading.days[i] > reading.days[i - 1], qPrintable(QString::number(i)));
        const qsizetype restarts = journal.filter("прибор перезапущен во время теста").size();
        QVERIFY2(restarts >= 2, qPrintable(journal.join(u'\n')));
        QCOMPARE(journal.filter("тревога start instrument_restarted: Прибор перезапущен во время теста").size(), 1);
        QCOMPARE(journal.filter(QRegularExpression("^измерение записано: ")).size(), released);
        QCOMPARE(measurementsInArchive(m_dir.filePath("archive.sqlite")), released);
        // The store tells the runs apart: a segment for each restart the station saw.
        const auto segments =
            archiveRows(m_dir.filePath("archive.sqlite"), "SELECT COUNT(DISTINCT segment) FROM measurements");
        QVERIFY(segments && segments->size() == 1);
        QVERIFY2(segments->front().front().toInt() >= 2, qPrintable(segments->front().front().toString()));
    }

    // Power-cycled and back idle before its end: reported green as "Тест завершён
    // прибором" and stored as the instrument's end. Now it is the lost test's fault.
    void lostTestIsNoEnd()
    {
        const QString doneLine = "^тревога start instrument_restarted: тест прерван";
        const QString results = prepare("127.0.88.61");
        QVERIFY(!results.isEmpty());
        SimOptions options = instrumentOptions("127.0.88.61");
        options.speed = 1200;
        options.instrument.testAtPowerUpSeconds = 86400;
        options.instrument.loseTestAtSeconds = 6000;
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        QStringList journal;
        runUntil(instrument, journalHas(doneLine), journal);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(
            journal.filter(QRegularExpression("^тест прерван: прибор перезапущен или потерял тест \\(")).size() == 1,
            qPrintable(journal.join(u'\n')));
        QCOMPARE(journal.filter("тревога start instrument_restarted: тест прерван: прибор перезапущен или потерял тест")
                     .size(),
            1);
        QVERIFY2(journal.filter("test_ended").isEmpty(), qPrintable(journal.join(u'\n')));
        const auto ends = archiveRows(m_dir.filePath("archive.sqlite"), "SELECT end_reason FROM tests");
        QVERIFY(ends && ends->size() == 1);
        QCOMPARE(ends->front().front().toString(), QStringLiteral("lost"));
    }

    // A test that reaches its end time is the instrument's own end, as before.
    void endedByTimeIsGoodNews()
    {
        const QString doneLine = "^тревога start test_ended: ";
        const QString results = prepare("127.0.88.62");
        QVERIFY(!results.isEmpty());
        SimOptions options = instrumentOptions("127.0.88.62");
        options.speed = 1200;
        options.instrument.testAtPowerUpSeconds = 12000; // seen running: the station connects after 3 s
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        QStringList journal;
        runUntil(instrument, journalHas(doneLine), journal);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(journal.filter("тревога start test_ended: Тест завершён прибором").size() == 1,
            qPrintable(journal.join(u'\n')));
        QVERIFY(journal.filter("instrument_restarted").isEmpty());
        QVERIFY(journal.filter("тест прерван").isEmpty());
        const auto ends = archiveRows(m_dir.filePath("archive.sqlite"), "SELECT end_reason FROM tests");
        QVERIFY(ends && ends->size() == 1);
        QCOMPARE(ends->front().front().toString(), QStringLiteral("instrument"));
    }
};

QTEST_GUILESS_MAIN(StationRestartsTest)
#include "tst_station_restarts.moc"
