#include "e2e/station_fixture.h"
#include "store/postgres_fixture.h"
#include "store/store_fixture.h"
#include "support/FullDisk.h"

#include "InstrumentServer.h"

#include "window/StationWindow.h"

#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "store/StoreReader.h"
#include "store/StoreSchema.h"
#include "store/StoreTypes.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <numeric>

using namespace e2e;

namespace {

constexpr int Timeout = 30000;
constexpr double PeriodSeconds = 60.0;
const QString Owner = QStringLiteral("lab_owner");

void setStoreUrl(const QString &directory, const QString &url)
{
    QSettings ini(QDir(directory).filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("store/url"), url);
}

// The one test a store holds, read back as a report reads it.
std::optional<StoredTest> onlyTest(const QString &location, QString *error)
{
    StoreReader reader(location);
    if (!reader.open(error))
        return std::nullopt;
    const auto tests = reader.listTests({}, error);
    if (!tests)
        return std::nullopt;
    if (tests->size() != 1) {
        *error = QStringLiteral("%1 tests").arg(tests->size());
        return std::nullopt;
    }
    return reader.readTest(tests->front().id, error);
}

qint64 storedCount(const QString &location)
{
    QString error;
    const auto test = onlyTest(location, &error);
    return test ? test->measurements.size() : -1;
}

// The stored measurements are the results file's, once each, in time order.
QString differences(const StoredTest &test, const ResultsReading &file)
{
    if (test.measurements.size() != file.days.size())
        return QStringLiteral("%1 stored, %2 in the file").arg(test.measurements.size()).arg(file.days.size());
    if (test.summary.measurementCount != file.days.size())
        return QStringLiteral("the summary counts %1").arg(test.summary.measurementCount);
    for (qsizetype i = 0; i < file.days.size(); ++i) {
        const StoredMeasurement &stored = test.measurements[i];
        // The file keeps 8 decimals of a day and 3 of a volt.
        if (std::abs(stored.days - file.days[i]) > 0.6e-8 || std::abs(stored.volts - file.volts[i]) > 0.00051)
            return QStringLiteral("measurement %1: %2 %3 stored, %4 %5 in the file")
                .arg(i)
                .arg(stored.days, 0, 'f', 10)
                .arg(stored.volts)
                .arg(file.days[i], 0, 'f', 8)
                .arg(file.volts[i]);
        if (i > 0 && stored.instrumentTicks <= test.measurements[i - 1].instrumentTicks)
            return QStringLiteral("measurement %1 is not after the one before").arg(i);
    }
    return {};
}

} // namespace

// The store of tests and measurements as the running station feeds it: the
// results file, the station's archive and the lab's PostgreSQL database agree
// through outages and a killed station, and no problem of the store holds the link.
class StationStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<pgtest::TemporaryPostgres> m_postgres;
    QString m_noPostgres; // why there is no server of the test's own
    int m_databases = 0;
    std::unique_ptr<InstrumentServer> m_instrument;
    WindowFixture m_window;

    QString newDatabase()
    {
        const QString name = QStringLiteral("lab_%1").arg(++m_databases);
        if (!m_postgres->createDatabase(name, Owner))
            qWarning() << m_postgres->error();
        return name;
    }

    // An instrument running a long test, one record a real 0.1 s, and the window on a
    // results file in a fresh directory whose Station.ini names `storeUrl`.
    bool startWindowOnARunningTest(const char *address, const QString &storeUrl)
    {
        SimOptions options = instrumentOptions(address);
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 600;
        options.instrument.measurePeriodSeconds = PeriodSeconds;
        options.instrument.testAtPowerUpSeconds = 1e7;
        m_instrument = std::make_unique<InstrumentServer>(options);
        if (!m_instrument->listen())
            return false;
        const QString results = m_window.filePath(QStringLiteral("cell.txt"));
        textfile::writeLines(results, resultsHeader(QStringLiteral("Cell 16")));
        textfile::writeLines(m_window.filePath(QStringLiteral("Settings.bin")),
            settingsLines(QString::fromLatin1(address), true, results, QStringLiteral("Cell 16")));
        if (!storeUrl.isEmpty())
            setStoreUrl(m_window.path(), storeUrl);
        m_window.open(m_instrument->port());
        return true;
    }

    QLabel *storeLabel() const { return m_window->findChild<QLabel *>(QStringLiteral("LabelStore")); }
    qsizetype logged() const { return readResults(m_window.filePath(QStringLiteral("cell.txt"))).days.size(); }
    QString archive() const { return m_window.filePath(QString::fromLatin1(ArchiveFileName)); }

    // The link goes on: frames are answered and measurements logged.
    bool linkGoesOn()
    {
        const quint64 answered = m_instrument->counts().controlFramesReceived;
        const qsizetype before = logged();
        return QTest::qWaitFor(
            [&] { return m_instrument->counts().controlFramesReceived > answered + 20 && logged() > before + 3; },
            Timeout);
    }

private slots:
    void initTestCase()
    {
        if (stationExecutable().isEmpty())
            QFAIL("build the station target first (STATION_BINARY_DIR names the build)");
        QLocale::setDefault(QLocale::c());
        m_noPostgres = pgtest::TemporaryPostgres::unavailableReason();
        if (!m_noPostgres.isEmpty())
            return;
        m_postgres = std::make_unique<pgtest::TemporaryPostgres>();
        QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));
        m_postgres->usePassFile();
        QVERIFY2(m_postgres->createRole(Owner, QStringLiteral("owner-password")), qPrintable(m_postgres->error()));
    }
    void init() { QVERIFY(m_window.begin()); }
    void cleanup()
    {
        m_window.close();
        m_instrument.reset();
        m_window.end();
        if (m_postgres && !m_postgres->running())
            m_postgres->start();
    }

    // The headless station through 500 measurements: the lab's server stopped for a
    // stretch, the station killed in the middle of it and started again. The results
    // file, the archive and the database hold the same 500, once each, in order.
    void fiveHundredThroughAnOutageAndAKill()
    {
        if (!m_postgres)
            QSKIP(qPrintable(m_noPostgres));
        SimOptions options = instrumentOptions("127.0.116.1");
        options.framesPerSecond = 50;
        options.speed = 1200; // 20 records a second
        options.instrument.measurePeriodSeconds = PeriodSeconds;
        options.instrument.testAtPowerUpSeconds = 499 * PeriodSeconds; // records at 0 ... 499 periods
        InstrumentServer instrument(options);
        QVERIFY(instrument.listen());

        const QString results = m_window.filePath(QStringLiteral("cell.txt"));
        QVERIFY(textfile::writeLines(results, resultsHeader(QStringLiteral("Cell 16"))));
        QVERIFY(textfile::writeLines(m_window.filePath(QStringLiteral("Settings.bin")),
            settingsLines(QStringLiteral("127.0.116.1"), true, results, QStringLiteral("Cell 16"))));
        const QString database = newDatabase();
        const QString lab = m_postgres->url(Owner, database);
        setStoreUrl(m_window.path(), lab);
        const auto loggedNow = [&] { return readResults(results).days.size(); };

        auto station = std::make_unique<StationProcess>(m_window.path());
        QVERIFY(station->start({QStringLiteral("--headless")}));
        QTRY_VERIFY_WITH_TIMEOUT(loggedNow() >= 100, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(storedCount(lab), qint64(loggedNow()), 10000); // on line so far
        QVERIFY2(m_postgres->stop(), qPrintable(m_postgres->error()));
        QTRY_VERIFY_WITH_TIMEOUT(loggedNow() >= 200, 60000);
        station->kill();
        QTRY_VERIFY_WITH_TIMEOUT(!station->running(), 10000);
        const QString before = station->output();
        const qsizetype loggedAtKill = loggedNow();

        station = std::make_unique<StationProcess>(m_window.path());
        QVERIFY(station->start({QStringLiteral("--headless")}));
        QTRY_VERIFY_WITH_TIMEOUT(loggedNow() >= loggedAtKill + 100, 60000);
        QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));

        const Instrument &device = instrument.instrument();
        QTRY_VERIFY_WITH_TIMEOUT(!device.testRunning() && device.records().size() == 0, 60000);
        QCOMPARE(int(device.records().storedTotal()), 500);
        QTRY_COMPARE_WITH_TIMEOUT(loggedNow(), 500, 20000);
        // The server's backoff reaches 30 s at most.
        QTRY_COMPARE_WITH_TIMEOUT(storedCount(lab), qint64(500), 60000);
        // The test's end follows its last measurement to the lab; a stop before that
        // leaves it in the archive for the next start.
        const auto endedInLab = [&] {
            QString ignored;
            const auto test = onlyTest(lab, &ignored);
            return test && test->summary.endReason;
        };
        QTRY_VERIFY_WITH_TIMEOUT(endedInLab(), 60000);
        station->send(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!station->running(), 10000);
        const QString after = station->output();

        const ResultsReading file = readResults(results);
        QVERIFY2(file.problem.isEmpty(), qPrintable(file.problem));
        QList<int> expected(500);
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(recordIndexes(file, PeriodSeconds), expected);
        QString error;
        const auto inArchive = onlyTest(archive(), &error);
        QVERIFY2(inArchive, qPrintable(error));
        const auto inLab = onlyTest(lab, &error);
        QVERIFY2(inLab, qPrintable(error));
        const QString archiveDifferences = differences(*inArchive, file);
        QVERIFY2(archiveDifferences.isEmpty(), qPrintable(archiveDifferences));
        const QString labDifferences = differences(*inLab, file);
        QVERIFY2(labDifferences.isEmpty(), qPrintable(labDifferences));
        QCOMPARE(inLab->summary.id, inArchive->summary.id);
        QCOMPARE(inLab->summary.objectName, QStringLiteral("Cell 16"));
        QCOMPARE(inLab->summary.resultsFilePath, results);
        QCOMPARE(inLab->summary.endReason, EndReason::Instrument);
        // The archive took them in order: what waits goes to the lab in that order.
        const auto order = storetest::archiveRows(
            archive(), QStringLiteral("SELECT instrument_ticks FROM measurements ORDER BY local_id"));
        QVERIFY(order && order->size() == 500);
        QVERIFY(std::is_sorted(order->cbegin(), order->cend(),
            [](const QVariantList &a, const QVariantList &b) { return a[0].toLongLong() < b[0].toLongLong(); }));
        // The outage and the return are told, and the restart went on with the same test.
        QVERIFY2(before.contains(QStringLiteral("недоступна")), qPrintable(before));
        QVERIFY2(after.contains(QStringLiteral("восстановлена")), qPrintable(after));
        const qsizetype recovered = std::count_if(inArchive->measurements.cbegin(), inArchive->measurements.cend(),
            [](const StoredMeasurement &m) { return m.recordNumber == 0; });
        qInfo("killed at %lld logged; %lld taken from the results file at the restart; %lld ms", loggedAtKill,
            recovered, station->sinceStartMs());
    }

    // START and STOP in the window reach the store with the task, the file and the moments.
    void startToStopReachesTheStore()
    {
        SimOptions options = instrumentOptions("127.0.116.2");
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 1200;
        m_instrument = std::make_unique<InstrumentServer>(options);
        QVERIFY(m_instrument->listen());
        textfile::writeLines(m_window.filePath(QStringLiteral("Settings.bin")),
            settingsLines(QStringLiteral("127.0.116.2"), true, QString(), QString()));
        m_window.open(m_instrument->port());
        QTRY_VERIFY_WITH_TIMEOUT(m_window.state.linkAlive == 1, Timeout);

        const QString results = m_window.filePath(QStringLiteral("cell.txt"));
        m_window.prompts.saveAnswers << OperatorPrompts::SaveChoice{results, 0};
        auto *chooseFile = m_window->findChild<QAbstractButton *>(QStringLiteral("ButtonSelfRezFile"));
        QTRY_VERIFY_WITH_TIMEOUT(chooseFile->isEnabled(), Timeout);
        QTest::mouseClick(chooseFile, Qt::LeftButton);
        auto *objectName = m_window->findChild<QLineEdit *>(QStringLiteral("EditOBJName"));
        QTRY_VERIFY_WITH_TIMEOUT(objectName->isEnabled(), Timeout);
        QTest::keyClicks(objectName, QStringLiteral("Cell 117"));
        auto *start = m_window->findChild<QAbstractButton *>(QStringLiteral("ButtonSTART1"));
        QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), Timeout);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        QTest::mouseClick(start, Qt::LeftButton);
        const QString task = m_window->session().log().lines().value(1);
        QTRY_VERIFY_WITH_TIMEOUT(logged() >= 5, Timeout);
        auto *stop = m_window->findChild<QAbstractButton *>(QStringLiteral("ButtonSTOP1"));
        QTRY_VERIFY_WITH_TIMEOUT(stop->isEnabled(), Timeout);
        QTest::mouseClick(stop, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // Records delivered after STOP go nowhere: ten more frames answered first.
        const quint64 answered = m_instrument->counts().controlFramesReceived;
        QTRY_VERIFY_WITH_TIMEOUT(m_instrument->counts().controlFramesReceived >= answered + 10, Timeout);
        m_window.close(); // the store writes what it was told before it closes

        QString error;
        const auto stored = onlyTest(archive(), &error);
        QVERIFY2(stored, qPrintable(error));
        const TestSummary &test = stored->summary;
        QCOMPARE(test.objectName, QStringLiteral("Cell 117"));
        QCOMPARE(test.taskText, task);
        QCOMPARE(test.resultsFilePath, results);
        QVERIFY(test.startedUtc >= before.addMSecs(-1) && test.startedUtc <= after);
        QVERIFY(test.endedUtc >= test.startedUtc && test.endedUtc <= after);
        QCOMPARE(test.endReason, EndReason::Stop);
        const QString different = differences(*stored, readResults(results));
        QVERIFY2(different.isEmpty(), qPrintable(different));
        QVERIFY(std::all_of(stored->measurements.cbegin(), stored->measurements.cend(),
            [](const StoredMeasurement &m) { return m.recordNumber > 0; }));
    }

    // Whatever is wrong with the lab's database, the label says it, the link is
    // answered, and the results file and the archive go on.
    void databaseProblemsLeaveTheLinkAlone_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("label"); // its start
        QTest::addColumn<QString>("tooltip"); // a part of it
        QTest::addColumn<bool>("reachesTheLab");
        QTest::newRow("not a PostgreSQL address") << "url"
                                                  << "База: отказ"
                                                  << "postgresql://" << false;
        QTest::newRow("a password in the address") << "password in url"
                                                   << "База: отказ"
                                                   << "pgpass" << false;
        QTest::newRow("nobody listening") << "port"
                                          << "База: ждут"
                                          << "refused" << false;
        QTest::newRow("a wrong password") << "password"
                                          << "База: ждут"
                                          << "password authentication failed" << false;
        QTest::newRow("a database without the schema") << "empty"
                                                       << "База: на связи"
                                                       << "все измерения" << true;
        QTest::newRow("a newer schema") << "newer"
                                        << "База: отказ"
                                        << "новее" << false;
    }
    void databaseProblemsLeaveTheLinkAlone()
    {
        QFETCH(QString, problem);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(bool, reachesTheLab);
        const bool needsServer = problem == "password" || problem == "empty" || problem == "newer";
        if (needsServer && !m_postgres)
            QSKIP(qPrintable(m_noPostgres));
        QString url;
        QString database;
        if (problem == "url") {
            url = QStringLiteral("mysql://lab_owner@127.0.0.1/lab");
        } else if (problem == "password in url") {
            url = QStringLiteral("postgresql://lab_owner:owner-password@127.0.0.1/lab");
        } else if (problem == "port") {
            url = QStringLiteral("postgresql://lab_owner@127.0.0.1:1/lab");
        } else if (problem == "password") {
            const QString role = QStringLiteral("mistyped");
            m_postgres->createRole(role, QStringLiteral("right"), QStringLiteral("wrong"));
            database = QStringLiteral("lab_mistyped");
            m_postgres->createDatabase(database, role);
            url = m_postgres->url(role, database);
        } else {
            database = newDatabase();
            url = m_postgres->url(Owner, database);
            if (problem == "newer") {
                QVERIFY(m_postgres->runAs(Owner,
                    QStringLiteral("CREATE TABLE schema_version (version integer PRIMARY KEY);"
                                   " INSERT INTO schema_version VALUES (%1)")
                        .arg(knownSchemaVersion() + 1),
                    database));
            }
        }
        QVERIFY(startWindowOnARunningTest("127.0.116.3", url));

        QTRY_VERIFY_WITH_TIMEOUT(logged() >= 5, Timeout);
        // Measurements keep coming: "на связи" and "ждут 1" take turns while the lab keeps up.
        const auto shown = [&] {
            return storeLabel()->text().startsWith(label) && storeLabel()->toolTip().contains(tooltip) &&
                (storeLabel()->palette().color(QPalette::WindowText) == QColor(Qt::red)) != reachesTheLab;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shown(), qPrintable(storeLabel()->text() + " / " + storeLabel()->toolTip()), Timeout);
        QVERIFY(!storeLabel()->toolTip().contains(QStringLiteral("owner-password")));
        QVERIFY(linkGoesOn());
        QVERIFY(m_window.prompts.messages.isEmpty() && m_window.prompts.errors.isEmpty());
        if (reachesTheLab) {
            // Measurements stop and the lab catches up before the window closes: a close
            // leaves what still waits in the archive, for the next start.
            m_instrument->setTelemetryPaused(true);
            QTRY_COMPARE_WITH_TIMEOUT(storedCount(url), qint64(logged()), Timeout);
        }

        m_window.close();
        QString error;
        const auto inArchive = onlyTest(archive(), &error);
        QVERIFY2(inArchive, qPrintable(error));
        const ResultsReading file = readResults(m_window.filePath(QStringLiteral("cell.txt")));
        const QString different = differences(*inArchive, file);
        QVERIFY2(different.isEmpty(), qPrintable(different));
        if (reachesTheLab) {
            QTRY_COMPARE_WITH_TIMEOUT(storedCount(url), qint64(file.days.size()), Timeout);
        } else if (needsServer && problem == "newer") {
            const auto tables =
                m_postgres->rows(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tests'"), database);
            QCOMPARE(tables.value_or(QStringList()), QStringList{QStringLiteral("0")}); // left as it was
        }
    }

    // A full disk under the archive: the label says so, the results file and the
    // link go on, and what the archive could not take follows once it can.
    void fullDiskUnderTheArchive()
    {
        SKIP_WITHOUT_FULL_DISK();
        QVERIFY(startWindowOnARunningTest("127.0.116.4", QString()));
        QTRY_COMPARE_WITH_TIMEOUT(storeLabel()->text(), QStringLiteral("Архив: вкл."), Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(logged() >= 3, Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(storedCount(archive()), qint64(logged()), Timeout);
        {
            // The results file stays far smaller than the archive's journal grows.
            const FullDisk fullDisk(QFileInfo(archive() + QStringLiteral("-wal")).size() + 16 * 1024);
            QTRY_COMPARE_WITH_TIMEOUT(storeLabel()->text(), QStringLiteral("Архив: ошибка"), Timeout);
            QVERIFY2(storeLabel()->toolTip().contains(QStringLiteral("не удаётся записать")),
                qPrintable(storeLabel()->toolTip()));
            QCOMPARE(storeLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
            QVERIFY(linkGoesOn());
        }
        QTRY_COMPARE_WITH_TIMEOUT(storeLabel()->text(), QStringLiteral("Архив: вкл."), Timeout);
        m_window.close();
        QString error;
        const auto inArchive = onlyTest(archive(), &error);
        QVERIFY2(inArchive, qPrintable(error));
        const QString different = differences(*inArchive, readResults(m_window.filePath(QStringLiteral("cell.txt"))));
        QVERIFY2(different.isEmpty(), qPrintable(different));
        QVERIFY(m_window.prompts.messages.isEmpty() && m_window.prompts.errors.isEmpty());
    }
};

QTEST_MAIN(StationStoreTest)
#include "tst_station_store.moc"
