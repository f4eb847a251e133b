#include "store/store_fixture.h"
#include "support/FileNodes.h"
#include "support/FullDisk.h"

#include "store/Forwarder.h"
#include "store/PostgresLink.h"
#include "store/PostgresUrl.h"
#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "store/StoreSchema.h"
#include "store/StoredTestExport.h"

#include "results/ResultsLines.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace storetest;

namespace {

// The archive read back through the reader, as a report would.
StoredTest readBack(const QString &archive, const QUuid &id)
{
    StoreReader reader(archive);
    QString error;
    if (!reader.open(&error))
        qWarning() << error;
    const auto test = reader.readTest(id, &error);
    if (!test)
        qWarning() << error;
    return test.value_or(StoredTest{});
}

QList<TestSummary> listed(const QString &archive, const TestListFilter &filter = {})
{
    StoreReader reader(archive);
    QString error;
    if (!reader.open(&error))
        qWarning() << error;
    return reader.listTests(filter, &error).value_or(QList<TestSummary>{});
}

// The results file's lines of measurements: 8 decimals of a day, 3 of a volt.
QList<Measurement> fileLines(const QList<MeasurementRecord> &records)
{
    QList<Measurement> lines;
    for (const MeasurementRecord &record : records) {
        const QString line = measurementLine(record.days, record.volts, QLocale::c());
        lines.append(readMeasurementLine(line).value());
    }
    return lines;
}

// The stored measurements as the session gave them: order, time and voltage.
QString differsFrom(const StoredTest &test, const QList<MeasurementRecord> &records, double voltsTolerance = 0.0)
{
    if (test.measurements.size() != records.size())
        return QStringLiteral("%1 stored, %2 taken").arg(test.measurements.size()).arg(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const StoredMeasurement &stored = test.measurements[i];
        if (std::abs(stored.days - double(records[i].days)) > 1e-8 ||
            std::abs(stored.volts - records[i].volts) > voltsTolerance)
            return QStringLiteral("measurement %1: %2 %3 stored, %4 %5 taken")
                .arg(i)
                .arg(stored.days)
                .arg(stored.volts)
                .arg(double(records[i].days))
                .arg(records[i].volts);
    }
    return {};
}

} // namespace

class StoreArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void readsDatabaseUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("display"); // the accepted target, or a part of the refusal
        QTest::addColumn<QStringList>("options");

        QTest::newRow("user, host, port, database") << "postgresql://station@db.lab:5433/selfdischarge" << true
                                                    << "station@db.lab:5433/selfdischarge" << QStringList{};
        QTest::newRow("postgres:// and the default port")
            << "postgres://station@db.lab/sd" << true << "station@db.lab/sd" << QStringList{};
        QTest::newRow("IPv6 loopback") << "postgresql://station@[::1]:5432/sd" << true << "station@[::1]:5432/sd"
                                       << QStringList{};
        QTest::newRow("TLS as libpq takes it")
            << "postgresql://station@db.lab/sd?sslmode=verify-full&sslrootcert=/etc/lab/ca.pem" << true
            << "station@db.lab/sd" << QStringList{"sslmode=verify-full", "sslrootcert=/etc/lab/ca.pem"};
        QTest::newRow("percent-encoded user")
            << "postgresql://st%40tion@db.lab/sd" << true << "st@tion@db.lab/sd" << QStringList{};
        QTest::newRow("a password in the address")
            << "postgresql://station:secret@db.lab/sd" << false << "pgpass" << QStringList{};
        QTest::newRow("a password as a parameter")
            << "postgresql://station@db.lab/sd?password=secret" << false << "pgpass" << QStringList{};
        QTest::newRow("a parameter libpq must not take from here")
            << "postgresql://station@db.lab/sd?host=other" << false << "host" << QStringList{};
        QTest::newRow("a value that would smuggle a keyword")
            << "postgresql://station@db.lab/sd?application_name=a%20password=x" << false << "application_name"
            << QStringList{};
        QTest::newRow("another database kind")
            << "mysql://station@db.lab/sd" << false << "postgresql://" << QStringList{};
        QTest::newRow("not an address") << "db.lab" << false << "postgresql://" << QStringList{};
        QTest::newRow("a path in the database name")
            << "postgresql://station@db.lab/sd/x" << false << "/" << QStringList{};
    }

    void readsDatabaseUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QFETCH(QString, display);
        QFETCH(QStringList, options);
        QString error;
        const auto target = parsePostgresUrl(url, &error);
        QCOMPARE(target.has_value(), accepted);
        if (accepted) {
            QCOMPARE(target->displayName(), display);
            QCOMPARE(target->options, options);
            QVERIFY(!target->connectOptions().contains(QStringLiteral("password")));
        } else {
            QVERIFY2(error.contains(display), qPrintable(error));
            QVERIFY2(!error.contains(QStringLiteral("secret")), qPrintable(error));
        }
    }

    // Ours first so the URL's win: libpq keeps the last value of a keyword.
    void urlOptionsFollowOurs()
    {
        const auto target = parsePostgresUrl(QStringLiteral("postgresql://s@h/d?connect_timeout=20"), nullptr);
        QVERIFY(target);
        const QString options = target->connectOptions();
        QVERIFY(options.indexOf(QStringLiteral("connect_timeout=5")) <
            options.indexOf(QStringLiteral("connect_timeout=20")));
    }

    void labelTexts_data()
    {
        QTest::addColumn<int>("archive");
        QTest::addColumn<int>("database");
        QTest::addColumn<qint64>("waiting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip"); // a part of it
        using A = StoreStatus::Archive;
        using D = StoreStatus::Database;
        QTest::newRow("all off") << int(A::Off) << int(D::Off) << 0ll << "Архив: выкл."
                                 << "выключены";
        QTest::newRow("archive only") << int(A::Writing) << int(D::Off) << 0ll << "Архив: вкл."
                                      << "пишутся в архив";
        QTest::newRow("connected") << int(A::Writing) << int(D::Connected) << 0ll << "База: на связи"
                                   << "все измерения";
        QTest::newRow("catching up") << int(A::Writing) << int(D::Connected) << 12ll << "База: ждут 12"
                                     << "12 изм. ждут";
        QTest::newRow("outage") << int(A::Writing) << int(D::Unreachable) << 3ll << "База: ждут 3"
                                << "Нет связи";
        QTest::newRow("outage, nothing waits") << int(A::Off) << int(D::Unreachable) << 0ll << "База: нет связи"
                                               << "Нет связи";
        QTest::newRow("refused") << int(A::Writing) << int(D::Refused) << 7ll << "База: отказ"
                                 << "не используется";
        QTest::newRow("a failing archive first") << int(A::Failing) << int(D::Connected) << 0ll << "Архив: ошибка"
                                                 << "не удаётся записать";
        QTest::newRow("connecting") << int(A::Writing) << int(D::Connecting) << 0ll << "База: подкл."
                                    << "Подключение";
    }

    void labelTexts()
    {
        QFETCH(int, archive);
        QFETCH(int, database);
        QFETCH(qint64, waiting);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        StoreStatus status;
        status.archive = StoreStatus::Archive(archive);
        status.database = StoreStatus::Database(database);
        status.waiting = waiting;
        QCOMPARE(storeLabelText(status), text);
        QVERIFY2(storeLabelTooltip(status).contains(tooltip), qPrintable(storeLabelTooltip(status)));
        // A problem is what the tooltip says first.
        status.problem = QStringLiteral("Схема базы данных версии 2 новее");
        QCOMPARE(storeLabelTooltip(status), status.problem);
    }

    void stationIdentityIsMadeOnceAndKept()
    {
        QTemporaryDir directory;
        QCOMPARE(defaultStoreLocation(directory.path()), directory.filePath(QStringLiteral("archive.sqlite")));
        QVERIFY(!QFileInfo::exists(directory.filePath(QStringLiteral("Station.ini"))));
        const StoreSettings first = loadStoreSettings(directory.path());
        QVERIFY(!first.station.id.isNull());
        QVERIFY(!first.station.name.isEmpty());
        QVERIFY(first.problem.isEmpty());
        QVERIFY(first.keepArchive);
        QVERIFY(first.databaseUrl.isEmpty());
        QCOMPARE(first.archivePath, directory.filePath(QStringLiteral("archive.sqlite")));

        {
            QSettings ini(directory.filePath(QStringLiteral("Station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("station/name"), QStringLiteral("Стенд 3"));
            ini.setValue(QStringLiteral("store/archive"), false);
            ini.setValue(QStringLiteral("store/url"), QStringLiteral("postgresql://station@db.lab/sd"));
        }
        const StoreSettings second = loadStoreSettings(directory.path());
        QCOMPARE(second.station.id, first.station.id);
        QCOMPARE(second.station.name, QStringLiteral("Стенд 3"));
        QVERIFY(!second.keepArchive);
        QCOMPARE(second.databaseUrl, QStringLiteral("postgresql://station@db.lab/sd"));
        QVERIFY(second.storeOn());
        QCOMPARE(defaultStoreLocation(directory.path()), QStringLiteral("postgresql://station@db.lab/sd"));
    }

    // START, measurements, STOP; the archive reads back as the results log had it.
    void roundTrip()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("АКБ 6СТ-60 №117"), QStringLiteral("C:/Испытания/117.txt"));
        const QDateTime stoppedAt(QDate(2026, 11, 30), QTime(9, 20, 1), Qt::UTC);
        QUuid id;
        {
            StationStore store(settings);
            QCOMPARE(store.status().archive, StoreStatus::Archive::Writing);
            QCOMPARE(store.status().database, StoreStatus::Database::Off);
            id = store.testStarted(start);
            for (int i = 0; i < 3; ++i)
                store.measurementTaken(measurement(i));
            store.testEnded(stoppedAt, EndReason::Stop);
        }

        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        const TestSummary &summary = tests[0];
        QCOMPARE(summary.id, id);
        QCOMPARE(summary.stationId, settings.station.id);
        QCOMPARE(summary.stationName, settings.station.name);
        QCOMPARE(summary.objectName, start.objectName);
        QCOMPARE(summary.taskText, start.taskText);
        QCOMPARE(summary.resultsFilePath, start.resultsFilePath);
        QCOMPARE(summary.startedUtc, start.startedUtc);
        QCOMPARE(summary.endedUtc, stoppedAt);
        QCOMPARE(summary.endReason, EndReason::Stop);
        QCOMPARE(summary.measurementCount, 3);
        QCOMPARE(summary.firstVolts, voltsOf(0));
        QCOMPARE(summary.lastVolts, voltsOf(2));
        QCOMPARE(summary.lastDays, double(measurement(2).days));

        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(test.measurements.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(test.measurements[i].recordNumber, measurement(i).recordNumber);
            QCOMPARE(test.measurements[i].days, double(measurement(i).days));
            QCOMPARE(test.measurements[i].volts, voltsOf(i));
            QCOMPARE(test.measurements[i].receivedUtc, measurement(i).receivedUtc);
        }

        const QLocale russian(QLocale::Russian, QLocale::Russia);
        QStringList expected = headerLines(start.objectName, QStringLiteral("10,5"), QStringLiteral("30"),
            QStringLiteral("сут"), start.startedUtc.toLocalTime(), russian);
        for (int i = 0; i < 3; ++i)
            expected.append(measurementLine(measurement(i).days, voltsOf(i), russian));
        expected.append(interruptionLine(stoppedAt.toLocalTime(), russian));
        QCOMPARE(resultsLogLines(test, russian), expected);

        const ResultsDocument document = resultsDocument(test, russian);
        QCOMPARE(document.objectName, start.objectName);
        QCOMPARE(document.endVoltage, 10.5);
        QCOMPARE(document.endTimeText, QStringLiteral("30сут"));
        QCOMPARE(document.started, start.startedUtc.toLocalTime());
        QCOMPARE(document.interrupted, stoppedAt.toLocalTime());
        QCOMPARE(document.measurements.size(), 3);
        QCOMPARE(document.measurements[2].volts, voltsOf(2)); // full precision, not the line's three decimals
    }

    // The instrument resends what it was not told it has: same time, any record number.
    void resentMeasurementIsStoredOnce()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        QUuid id;
        {
            StationStore store(settings);
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            store.measurementTaken(measurement(1));
            store.measurementTaken(measurement(1));
            MeasurementRecord resentAfterRestart = measurement(1);
            resentAfterRestart.recordNumber = 1;
            resentAfterRestart.receivedUtc = resentAfterRestart.receivedUtc.addSecs(30);
            store.measurementTaken(resentAfterRestart);
            store.measurementTaken(measurement(2));
        }
        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(test.summary.measurementCount, 3);
        QCOMPARE(test.measurements.size(), 3);
        QCOMPARE(test.measurements[1].recordNumber, measurement(1).recordNumber);
        QCOMPARE(test.measurements[1].receivedUtc, measurement(1).receivedUtc);
    }

    // Record numbers wrap past 65535 and are no key: every measurement stays.
    void recordNumbersWrap()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        QUuid id;
        const QList<quint16> numbers = {65534, 65535, 1, 2, 65534};
        {
            StationStore store(settings);
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            for (int i = 0; i < numbers.size(); ++i) {
                MeasurementRecord record = measurement(i);
                record.recordNumber = numbers[i];
                store.measurementTaken(record);
            }
        }
        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(test.measurements.size(), numbers.size());
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(test.measurements[i].recordNumber, numbers[i]);
    }

    void emptyArchiveGetsTheSchema()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        {
            StationStore store(settings);
        }
        const auto versions = archiveRows(settings.archivePath, QStringLiteral("SELECT version FROM schema_version"));
        QVERIFY(versions);
        QCOMPARE(versions->size(), knownSchemaVersion());
        QCOMPARE(versions->last().first().toInt(), knownSchemaVersion());
        const auto stations = archiveRows(settings.archivePath, QStringLiteral("SELECT id, name FROM stations"));
        QVERIFY(stations);
        QCOMPARE(stations->size(), 1);
        QCOMPARE(QUuid::fromString(stations->first()[0].toString()), settings.station.id);
    }

    // A newer program's archive is refused as it is: not migrated, not written.
    void newerArchiveIsRefused()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            db.setDatabaseName(settings.archivePath);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(
                QStringLiteral("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT)")));
            QVERIFY(query.exec(
                QStringLiteral("INSERT INTO schema_version VALUES (%1, 'later')").arg(knownSchemaVersion() + 1)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));

        {
            StationStore store(settings);
            StoreWatch watch(store);
            store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.archive, StoreStatus::Archive::Failing, 10000);
            QVERIFY2(watch.status.problem.contains(QStringLiteral("новее")), qPrintable(watch.status.problem));
            QVERIFY(watch.eventContains(QStringLiteral("новее")));
            QCOMPARE(storeLabelText(watch.status), QStringLiteral("Архив: ошибка"));
        }
        const auto tables = archiveRows(settings.archivePath, QStringLiteral("SELECT name FROM sqlite_master"));
        QVERIFY(tables);
        QCOMPARE(tables->size(), 1);

        StoreReader reader(settings.archivePath);
        QString error;
        QVERIFY(!reader.open(&error));
        QVERIFY2(error.contains(QStringLiteral("новее")), qPrintable(error));
    }

    void readerRefusesWhatIsNoArchive()
    {
        QTemporaryDir directory;
        QString error;
        StoreReader missing(directory.filePath(QStringLiteral("none.sqlite")));
        QVERIFY(!missing.open(&error));
        QVERIFY2(error.contains(QStringLiteral("нет")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(directory.filePath(QStringLiteral("none.sqlite"))));

        StoreReader badUrl(QStringLiteral("postgresql://station:secret@db.lab/sd"));
        QVERIFY(!badUrl.open(&error));
        QVERIFY2(error.contains(QStringLiteral("pgpass")), qPrintable(error));
    }

    // A new store over the same files: the open test goes on, one test, nothing twice.
    void restartResumesTheOpenTest()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        QUuid id;
        {
            StationStore store(settings);
            id = store.testStarted(start);
            for (int i = 0; i < 3; ++i)
                store.measurementTaken(measurement(i));
        }
        {
            StationStore store(settings);
            store.resumed(start);
            for (int i = 2; i < 5; ++i) // the last one before the restart comes again
                store.measurementTaken(measurement(i));
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests[0].id, id);
        QCOMPARE(tests[0].measurementCount, 5);
        QVERIFY(!tests[0].endedUtc.isValid());
    }

    // Killed after a measurement was saved and acknowledged, before the archive took
    // it: at the restart the results file's measurements the archive lacks come in,
    // in order, without a record number; those it has (to the file's precision) stay once.
    void resumeAddsWhatOnlyTheFileHolds_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::newRow("the archive has the first 3 of 5") << 3;
        QTest::newRow("the archive has all 5") << 5;
        QTest::newRow("the archive never saw the test") << 0;
    }

    void resumeAddsWhatOnlyTheFileHolds()
    {
        QFETCH(int, storedBefore);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        QList<Measurement> logged; // as the results file holds them: 8 decimals of a day
        for (int i = 0; i < 5; ++i) {
            const QString line = measurementLine(measurement(i).days, voltsOf(i), QLocale::c());
            logged.append(readMeasurementLine(line).value());
        }
        if (storedBefore > 0) {
            StationStore store(settings);
            store.testStarted(start);
            for (int i = 0; i < storedBefore; ++i)
                store.measurementTaken(measurement(i));
        }
        {
            StationStore store(settings);
            store.resumed(start, logged);
            store.measurementTaken(measurement(5));
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        const StoredTest test = readBack(settings.archivePath, tests[0].id);
        QCOMPARE(test.summary.measurementCount, 6);
        QCOMPARE(test.measurements.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(test.measurements[i].volts, voltsOf(i));
            QCOMPARE(test.measurements[i].recordNumber, i < storedBefore || i == 5 ? measurement(i).recordNumber : 0);
        }
        // Received when it was measured, as near as the file tells.
        if (storedBefore < 5) {
            const qint64 offBy = test.measurements[4].receivedUtc.msecsTo(start.startedUtc.addSecs(4 * 60));
            QVERIFY2(qAbs(offBy) < 5, qPrintable(QString::number(offBy)));
        }
    }

    // The results file names another test: the open one ended unseen, and the file's
    // test is made when its first measurement comes (not for a file nothing follows).
    void resumeWithAnotherFile()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        {
            StationStore store(settings);
            store.testStarted(testStart(QStringLiteral("first"), QStringLiteral("first.txt")));
            store.measurementTaken(measurement(0));
        }
        {
            StationStore store(settings);
            store.resumed(testStart(QStringLiteral("idle"), QStringLiteral("idle.txt")));
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Instrument);
        }
        {
            // A results file without its start line.
            TestStart headless = testStart(QStringLiteral("second"), QStringLiteral("second.txt"));
            headless.startedUtc = QDateTime();
            StationStore store(settings);
            store.resumed(headless);
            store.measurementTaken(measurement(5));
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 2);
        const auto first =
            std::find_if(tests.begin(), tests.end(), [](const TestSummary &t) { return t.objectName == "first"; });
        const auto second =
            std::find_if(tests.begin(), tests.end(), [](const TestSummary &t) { return t.objectName == "second"; });
        QVERIFY(first != tests.end() && second != tests.end());
        QCOMPARE(first->endReason, EndReason::Unknown);
        QVERIFY(first->endedUtc.isValid());
        QCOMPARE(second->measurementCount, 1);
        QVERIFY(!second->endedUtc.isValid());
        QVERIFY(second->startedUtc.isValid());
    }

    void startWhileATestIsOpenEndsIt()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        TestStart later = testStart(QStringLiteral("second"), QStringLiteral("x.txt"));
        later.startedUtc = later.startedUtc.addDays(1);
        {
            StationStore store(settings);
            store.testStarted(testStart(QStringLiteral("first"), QStringLiteral("x.txt")));
            store.testStarted(later);
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 2);
        QCOMPARE(tests[0].endReason, EndReason::Unknown);
        QCOMPARE(tests[0].endedUtc, later.startedUtc);
        QVERIFY(!tests[1].endReason);
    }

    void measurementWithoutTestIsReportedOnce()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        StationStore store(settings);
        StoreWatch watch(store);
        store.resumed(TestStart{});
        store.measurementTaken(measurement(0));
        store.measurementTaken(measurement(1));
        QTRY_COMPARE_WITH_TIMEOUT(watch.events.size(), 1, 10000);
        QVERIFY(watch.events[0].contains(QStringLiteral("не сохранено")));
        QTest::qWait(200);
        QCOMPARE(watch.events.size(), 1);
    }

    void listingFilters()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        {
            StationStore store(settings);
            for (const QString &object :
                {QStringLiteral("Аккумулятор 117"), QStringLiteral("аккумулятор 118"), QStringLiteral("Элемент 5")}) {
                TestStart start = testStart(object, object + QStringLiteral(".txt"));
                start.startedUtc = start.startedUtc.addDays(object.endsWith(QStringLiteral("118")) ? 10 : 0);
                store.testStarted(start);
                store.testEnded(start.startedUtc.addSecs(60), EndReason::Instrument);
            }
        }
        QCOMPARE(listed(settings.archivePath).size(), 3);
        TestListFilter byObject;
        byObject.objectContains = QStringLiteral("АККУМУЛЯТОР");
        QCOMPARE(listed(settings.archivePath, byObject).size(), 2);
        TestListFilter bySince;
        bySince.since = testStart({}, {}).startedUtc.toLocalTime().date().addDays(5);
        const QList<TestSummary> recent = listed(settings.archivePath, bySince);
        QCOMPARE(recent.size(), 1);
        QCOMPARE(recent[0].objectName, QStringLiteral("аккумулятор 118"));

        StoreReader reader(settings.archivePath);
        QString error;
        QVERIFY(reader.open(&error));
        const auto withFigures = reader.listTests({}, &error, [](const TestSummary &summary, StoreReader &from) {
            QString error;
            const auto test = from.readTest(summary.id, &error);
            return QList<TestFigure>{{QStringLiteral("n"), QString::number(test ? test->measurements.size() : -1)}};
        });
        QVERIFY(withFigures);
        QCOMPARE(withFigures->first().figures.first().text, QStringLiteral("0"));
        QVERIFY(!reader.readTest(QUuid::createUuid(), &error));
        QVERIFY(error.contains(QStringLiteral("нет")));
    }

    void offWithoutArchiveOrDatabase()
    {
        QTemporaryDir directory;
        StoreSettings settings = stationSettings(directory.path());
        settings.keepArchive = false;
        StationStore store(settings);
        QCOMPARE(storeLabelText(store.status()), QStringLiteral("Архив: выкл."));
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        store.measurementTaken(measurement(0));
        QVERIFY(!QFileInfo::exists(settings.archivePath));
    }

    // An instrument restarted mid-test comes back with its clock at 0 and the same
    // times again: every measurement after it is kept, in the order taken, and one
    // delivered twice is kept once.
    void restartedInstrumentLosesNothing()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const QList<MeasurementRecord> taken = restartedRun(10, 10);
        QUuid id;
        {
            StationStore store(settings);
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            for (const MeasurementRecord &record : taken)
                store.measurementTaken(record);
            store.measurementTaken(taken.last());
        }
        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(differsFrom(test, taken), QString());
        QCOMPARE(test.summary.measurementCount, taken.size());
        QCOMPARE(test.summary.firstVolts, taken.first().volts);
        QCOMPARE(test.summary.lastVolts, taken.last().volts);
        QStringList lines;
        for (const MeasurementRecord &record : taken)
            lines.append(measurementLine(record.days, record.volts, QLocale::c()));
        const QStringList exported = resultsLogLines(test, QLocale::c());
        QCOMPARE(exported.mid(exported.size() - lines.size()), lines);
    }

    void segmentsOfARestartedInstrument_data()
    {
        QTest::addColumn<int>("calls"); // the station's instrumentRestarted() before the first measurement after
        QTest::addColumn<bool>("clockBack"); // the times after begin again at 0
        QTest::newRow("the clock went back") << 0 << true;
        QTest::newRow("the station said so, the clock went back") << 1 << true;
        QTest::newRow("the station said so, the clock went on") << 1 << false;
        QTest::newRow("the station said so twice") << 2 << false;
    }

    // One restart, one more segment, however it was noticed; each measurement's
    // absolute time goes on from the one before.
    void segmentsOfARestartedInstrument()
    {
        QFETCH(int, calls);
        QFETCH(bool, clockBack);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        QList<MeasurementRecord> taken = restartedRun(5, 5);
        if (!clockBack) {
            for (int i = 5; i < 10; ++i)
                taken[i].days = measurement(i + 1).days;
        }
        QUuid id;
        {
            StationStore store(settings);
            store.instrumentRestarted(); // no test yet: nothing to do
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.instrumentRestarted(); // no measurement yet: still the first segment
            for (int i = 0; i < taken.size(); ++i) {
                if (i == 5) {
                    for (int call = 0; call < calls; ++call)
                        store.instrumentRestarted();
                }
                store.measurementTaken(taken[i]);
            }
        }
        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(differsFrom(test, taken), QString());
        QCOMPARE(test.summary.segments, 2);
        for (int i = 0; i < taken.size(); ++i) {
            QCOMPARE(test.measurements[i].segment, i < 5 ? 0 : 1);
            if (i > 0)
                QVERIFY2(test.measurements[i].measuredUtc > test.measurements[i - 1].measuredUtc,
                    qPrintable(QString::number(i)));
        }
        // The first segment counts from the test's start, a later one from when its first measurement came.
        QCOMPARE(test.measurements[2].measuredUtc, testStart({}, {}).startedUtc.addSecs(120));
        QCOMPARE(test.measurements[5].measuredUtc, taken[5].receivedUtc);
        QCOMPARE(test.summary.lastMeasuredUtc, test.measurements.last().measuredUtc);
    }

    void resumeAcrossARestartedInstrument_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::newRow("the archive has the first segment and two of the second") << 12;
        QTest::newRow("the archive has the first segment") << 10;
        QTest::newRow("the archive has half of the first segment") << 5;
        QTest::newRow("the archive has it all") << 20;
        QTest::newRow("the archive never saw the test") << 0;
    }

    // At the station's next start the results file's lines the archive lacks go in
    // after those it has, a new segment where the file's times go back.
    void resumeAcrossARestartedInstrument()
    {
        QFETCH(int, storedBefore);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        QList<MeasurementRecord> taken = restartedRun(10, 10);
        const QList<Measurement> logged = fileLines(taken);
        if (storedBefore > 0) {
            StationStore store(settings);
            store.testStarted(start);
            for (int i = 0; i < storedBefore; ++i)
                store.measurementTaken(taken[i]);
        }
        MeasurementRecord next = measurement(11);
        next.volts = 11.9;
        taken.append(next);
        {
            StationStore store(settings);
            store.resumed(start, logged);
            store.measurementTaken(next);
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        const StoredTest test = readBack(settings.archivePath, tests[0].id);
        QCOMPARE(differsFrom(test, taken, 0.00051), QString());
        QCOMPARE(test.summary.segments, 2);
        QCOMPARE(test.measurements[9].segment, 0);
        QCOMPARE(test.measurements[10].segment, 1);
        QCOMPARE(test.measurements[20].recordNumber, next.recordNumber);
    }

    // A first start with a long results file and the instrument measuring: a close
    // does not wait for the archive to take it all in, and the next start goes on
    // where it stopped, every line once, in order.
    void closeDuringTheIntakeIsQuickAndTheIntakeResumes()
    {
        constexpr int Lines = 500000;
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        QList<MeasurementRecord> taken;
        for (int i = 0; i <= Lines; ++i) {
            MeasurementRecord record = measurement(i);
            record.volts = 12.8 - 1e-5 * i;
            taken.append(record);
        }
        QList<Measurement> logged = fileLines(taken.mid(0, Lines));
        QElapsedTimer closing;
        {
            StationStore store(settings);
            store.resumed(start, logged);
            store.measurementTaken(taken.last());
            closing.start();
        }
        const qint64 closeMs = closing.elapsed();
        qInfo() << "closed after" << closeMs << "ms with" << measurementsInArchive(settings.archivePath) << "taken in";
        QVERIFY2(closeMs < 3000, qPrintable(QStringLiteral("closed after %1 ms").arg(closeMs)));
        const qsizetype before = measurementsInArchive(settings.archivePath);
        QVERIFY2(before < Lines, qPrintable(QString::number(before)));

        logged.append(fileLines({taken.last()}));
        {
            StationStore store(settings);
            store.resumed(start, logged);
            QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), Lines + 1, 240000);
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        const StoredTest test = readBack(settings.archivePath, tests[0].id);
        QCOMPARE(differsFrom(test, taken, 0.00051), QString());
        QCOMPARE(test.summary.segments, 1);
    }

    void endReasonsAreKept_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("key");
        QTest::newRow("the instrument's end") << int(EndReason::Instrument) << "instrument";
        QTest::newRow("STOP") << int(EndReason::Stop) << "stop";
        QTest::newRow("not seen") << int(EndReason::Unknown) << "unknown";
        QTest::newRow("lost by the instrument") << int(EndReason::Lost) << "lost";
    }

    void endReasonsAreKept()
    {
        QFETCH(int, reason);
        QFETCH(QString, key);
        QCOMPARE(endReasonKey(EndReason(reason)), key);
        QCOMPARE(endReasonFromKey(key), EndReason(reason));
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        {
            StationStore store(settings);
            store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason(reason));
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests[0].endReason, EndReason(reason));
    }

    // The figures of the running test, the latest of many calls; none without a test.
    void figuresOfTheRunningTestLatestWins()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const auto figuresAt = [](double rate, bool final) {
            TestFigures figures;
            figures.passLimit = 2.0;
            figures.warningLimit = 5.0;
            figures.rate = rate;
            figures.rateLow = rate - 0.25;
            figures.rateHigh = rate + 0.25;
            figures.verdict = rate <= 2.0 ? StoredVerdict::Pass : StoredVerdict::Warning;
            figures.final = final;
            if (final)
                figures.finalAtDays = 1.5;
            figures.computedUtc = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC).addMSecs(qint64(rate * 1000));
            return figures;
        };
        const TestFigures last = figuresAt(1.75, true);
        QUuid id;
        {
            StationStore store(settings);
            store.figuresComputed(figuresAt(9.0, false));
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            for (int i = 0; i < 10000; ++i)
                store.figuresComputed(figuresAt(3.0 + i * 1e-4, false));
            store.measurementTaken(measurement(1));
            store.figuresComputed(last);
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Stop);
            store.figuresComputed(figuresAt(8.0, false));
        }
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        QVERIFY(tests[0].storedFigures);
        QCOMPARE(*tests[0].storedFigures, last);
        QCOMPARE(readBack(settings.archivePath, id).summary.storedFigures, last);
        // Ten thousand calls, a few writes.
        const auto revision = archiveRows(settings.archivePath, QStringLiteral("SELECT revision FROM test_figures"));
        QVERIFY(revision && revision->size() == 1);
        QVERIFY2(revision->first().first().toInt() < 1000, qPrintable(revision->first().first().toString()));
    }

    // The station's status, written within a second of its last change, however often it changed.
    void statusRowFollowsTheStation()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        StationStore store(settings);
        const QUuid id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        StationStatus status;
        status.link = LinkState::Live;
        status.testRunning = true;
        for (int i = 0; i < 1000; ++i) {
            status.lastFrameUtc = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC).addMSecs(100 * i);
            status.alarmsWaiting = i % 3;
            status.alarmKinds = i % 3 == 0 ? QStringList{} : QStringList{QStringLiteral("link_lost")};
            store.reportStatus(status);
        }
        status.alarmsWaiting = 2;
        status.alarmKinds = QStringList{QStringLiteral("link_lost"), QStringLiteral("no_measurement")};
        store.reportStatus(status);
        const auto shown = [&]() -> std::optional<StoredStationStatus> {
            StoreReader reader(settings.archivePath);
            QString error;
            if (!reader.open(&error))
                return std::nullopt;
            const auto stations = reader.listStations(&error);
            return stations && stations->size() == 1 ? std::optional(stations->first()) : std::nullopt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown() && shown()->alarmsWaiting == 2, 10000);
        const StoredStationStatus row = *shown();
        QCOMPARE(row.stationId, settings.station.id);
        QCOMPARE(row.stationName, settings.station.name);
        QVERIFY(row.reported);
        QCOMPARE(row.link, LinkState::Live);
        QCOMPARE(row.lastFrameUtc, status.lastFrameUtc);
        QVERIFY(row.testRunning);
        QCOMPARE(row.testId, id);
        QCOMPARE(row.alarmKinds, status.alarmKinds);
        QCOMPARE(row.programVersion, QString::fromLatin1(STATION_VERSION));
        QCOMPARE(row.backlog, 0);
        QVERIFY(qAbs(row.updatedUtc.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        const auto revision = archiveRows(settings.archivePath, QStringLiteral("SELECT revision FROM station_status"));
        QVERIFY2(revision->first().first().toInt() < 20, qPrintable(revision->first().first().toString()));
    }

    // Alarms and journal lines belong to the test that runs, or that ended moments before.
    void eventsBelongToTheirTest()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        const QDateTime ended = start.startedUtc.addSecs(3600);
        const auto event = [](StoreEventKind kind, const QString &alarm, const QString &text, const QDateTime &at) {
            return StoreEvent{kind, at, alarm, text};
        };
        const QList<StoreEvent> ofTheTest = {
            event(StoreEventKind::AlarmStart, QStringLiteral("link_lost"), QStringLiteral("Нет связи с прибором"),
                start.startedUtc.addSecs(60)),
            event(StoreEventKind::AlarmAck, QStringLiteral("link_lost"), QStringLiteral("Нет связи с прибором"),
                start.startedUtc.addSecs(90)),
            event(StoreEventKind::Journal, {}, QStringLiteral("тест окончен в приборе"), ended),
            event(StoreEventKind::AlarmStart, QStringLiteral("test_ended"), QStringLiteral("Тест завершён прибором"),
                ended.addSecs(60)),
        };
        QUuid id;
        {
            StationStore store(settings);
            store.recordEvent(event(StoreEventKind::Journal, {}, QStringLiteral("станция запущена"), start.startedUtc));
            id = store.testStarted(start);
            for (int i = 0; i < 3; ++i)
                store.recordEvent(ofTheTest[i]);
            store.testEnded(ended, EndReason::Instrument);
            store.recordEvent(ofTheTest[3]);
            store.recordEvent(event(StoreEventKind::AlarmStart, QStringLiteral("link_lost"),
                QStringLiteral("Нет связи с прибором"), ended.addSecs(3600)));
        }
        StoreReader reader(settings.archivePath);
        QString error;
        QVERIFY2(reader.open(&error), qPrintable(error));
        const auto events = reader.readEvents(id, &error);
        QVERIFY2(events, qPrintable(error));
        QCOMPARE(events->size(), ofTheTest.size());
        for (int i = 0; i < ofTheTest.size(); ++i) {
            QCOMPARE(events->at(i).kind, ofTheTest[i].kind);
            QCOMPARE(events->at(i).alarm, ofTheTest[i].alarm);
            QCOMPARE(events->at(i).text, ofTheTest[i].text);
            QCOMPARE(events->at(i).atUtc, ofTheTest[i].atUtc);
            QCOMPARE(events->at(i).stationId, settings.station.id);
            QCOMPARE(events->at(i).testId, id);
        }
        const auto withoutTest =
            archiveRows(settings.archivePath, QStringLiteral("SELECT count(*) FROM events WHERE test_id IS NULL"));
        QCOMPARE(withoutTest->first().first().toInt(), 2);
    }

    // Texts the station leaves empty (no Object, no alarm waiting, an empty line) are
    // stored as empty: a NULL would fail the write and hold up everything after it.
    void emptyTextsAreStored()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        StationStore store(settings);
        StoreWatch watch(store);
        TestStart start;
        start.startedUtc = QDateTime::currentDateTimeUtc();
        const QUuid id = store.testStarted(start);
        store.measurementTaken(measurement(0));
        store.reportStatus({});
        store.recordEvent({});
        store.figuresComputed({});
        const auto stored = [&] {
            const auto rows = archiveRows(settings.archivePath,
                QStringLiteral(
                    "SELECT (SELECT count(*) FROM station_status WHERE alarm_kinds = '')"
                    " + (SELECT count(*) FROM events WHERE text = '') + (SELECT count(*) FROM test_figures)"));
            return rows && !rows->isEmpty() ? rows->first().first().toInt() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored(), 3, 10000);
        QCOMPARE(readBack(settings.archivePath, id).measurements.size(), 1);
        QVERIFY2(watch.events.isEmpty(), qPrintable(watch.events.join(u'\n')));
    }

    // A station's figures from before the rules beside them were kept: read with their
    // rules unknown, and still so after the migration: nothing is made up for them.
    void versionTwoFiguresAreReadThenMigrated()
    {
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const QString testId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version2"));
            db.setDatabaseName(settings.archivePath);
            QVERIFY(db.open());
            QCOMPARE(ensureSchema(db, SqlDialect::Sqlite, 2).version, 2);
            QSqlQuery query(db);
            const QString station = settings.station.id.toString(QUuid::WithoutBraces);
            QVERIFY(query.exec(QStringLiteral("INSERT INTO stations VALUES ('%1', 'Стенд 1')").arg(station)));
            QVERIFY(query.exec(
                QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                               " VALUES ('%1', '%2', 'X', 'Саморазряд до 10,5В или 30сут', 'x.txt',"
                               " '2026-11-30T09:15:30.250Z')")
                    .arg(testId, station)));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO test_figures VALUES ('%1', 2, 5, 1.25, 1, 1.5, 'pass', 1,"
                                              " 1.5, '2026-12-01T10:00:00.000Z', 1)")
                                   .arg(testId)));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("version2"));
        const auto storedFigures = [&settings](int version) -> std::optional<TestFigures> {
            StoreReader reader(settings.archivePath);
            QString error;
            if (!reader.open(&error) || reader.schemaVersion() != version)
                return std::nullopt;
            const auto tests = reader.listTests({}, &error);
            return tests && tests->size() == 1 ? tests->first().storedFigures : std::nullopt;
        };
        const auto before = storedFigures(2);
        QVERIFY(before);
        QCOMPARE(before->rate, 1.25);
        QCOMPARE(before->finalAtDays, 1.5);
        QVERIFY(
            !before->minimumTestDays && !before->settlingDays && !before->resolutionVolts && !before->modelRevision);

        // The station of this program opens it: version 3.
        {
            StationStore store(settings);
        }
        const auto after = storedFigures(3);
        QVERIFY(after);
        QCOMPARE(*after, *before);
    }

    void versionOneArchiveIsReadThenMigrated_data()
    {
        QTest::addColumn<bool>("keptAll"); // false: [store] archive=false, the sent measurements removed
        QTest::newRow("an archive kept") << true;
        QTest::newRow("only what waited kept, all sent") << false;
    }

    // An archive of an older program is read as it stands, and a station brings it to
    // the new schema: its rows, their numbers and how far the lab's database was fed stay.
    void versionOneArchiveIsReadThenMigrated()
    {
        QFETCH(bool, keptAll);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        const QString testId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version1"));
            db.setDatabaseName(settings.archivePath);
            QVERIFY(db.open());
            QCOMPARE(ensureSchema(db, SqlDialect::Sqlite, 1).version, 1);
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO stations VALUES (?, ?)"));
            query.addBindValue(settings.station.id.toString(QUuid::WithoutBraces));
            query.addBindValue(settings.station.name);
            QVERIFY(query.exec());
            query.prepare(
                QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                               " VALUES (?, ?, ?, ?, ?, ?)"));
            for (const QVariant &value :
                {QVariant(testId), QVariant(settings.station.id.toString(QUuid::WithoutBraces)),
                    QVariant(start.objectName), QVariant(start.taskText), QVariant(start.resultsFilePath),
                    QVariant(start.startedUtc.toString(Qt::ISODateWithMs))})
                query.addBindValue(value);
            QVERIFY(query.exec());
            query.prepare(QStringLiteral("INSERT INTO measurements (test_id, instrument_ticks, record_number, days,"
                                         " volts, received_at) VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < 5; ++i) {
                const MeasurementRecord record = measurement(i);
                for (const QVariant &value : {QVariant(testId), QVariant(instrumentTicks(record.days)),
                         QVariant(int(record.recordNumber)), QVariant(double(record.days)), QVariant(record.volts),
                         QVariant(record.receivedUtc.toString(Qt::ISODateWithMs))})
                    query.addBindValue(value);
                QVERIFY(query.exec());
            }
            QVERIFY(
                query.exec(QStringLiteral("INSERT INTO forwarding VALUES ('lab@db/sd', 1, %1)").arg(keptAll ? 3 : 5)));
            if (!keptAll)
                QVERIFY(query.exec(QStringLiteral("DELETE FROM measurements")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("version1"));

        {
            StoreReader reader(settings.archivePath);
            QString error;
            QVERIFY2(reader.open(&error), qPrintable(error));
            QCOMPARE(reader.schemaVersion(), 1);
            const auto tests = reader.listTests({}, &error);
            QVERIFY2(tests && tests->size() == 1, qPrintable(error));
            QCOMPARE(tests->first().measurementCount, 5);
            QCOMPARE(tests->first().segments, 1);
            QVERIFY(!tests->first().storedFigures);
            const auto test = reader.readTest(tests->first().id, &error);
            QVERIFY2(test, qPrintable(error));
            QCOMPARE(test->measurements.size(), keptAll ? 5 : 0);
            if (keptAll)
                QCOMPARE(test->measurements[4].measuredUtc, start.startedUtc.addSecs(240));
            QVERIFY(reader.listStations(&error));
            QCOMPARE(reader.readEvents(tests->first().id, &error)->size(), 0);
        }
        QCOMPARE(archiveRows(settings.archivePath, QStringLiteral("SELECT max(version) FROM schema_version"))
                     ->first()
                     .first()
                     .toInt(),
            1);

        {
            StationStore store(settings);
            store.resumed(start);
            store.measurementTaken(measurement(5));
        }
        QCOMPARE(archiveRows(settings.archivePath, QStringLiteral("SELECT max(version) FROM schema_version"))
                     ->first()
                     .first()
                     .toInt(),
            knownSchemaVersion());
        const auto rows = archiveRows(settings.archivePath,
            QStringLiteral("SELECT local_id, segment, measured_at FROM measurements ORDER BY local_id"));
        QVERIFY(rows);
        QCOMPARE(rows->size(), keptAll ? 6 : 1);
        for (qsizetype i = 0; i < rows->size(); ++i) {
            const int index = keptAll ? int(i) : 5;
            QCOMPARE(rows->at(i)[0].toInt(), index + 1);
            QCOMPARE(rows->at(i)[1].toInt(), 0);
            QCOMPARE(utcFromSql(rows->at(i)[2]), start.startedUtc.addSecs(60 * index));
        }
        const auto marks =
            archiveRows(settings.archivePath, QStringLiteral("SELECT target, measurements_through FROM forwarding"));
        QCOMPARE(marks->first()[0].toString(), QStringLiteral("lab@db/sd"));
        QCOMPARE(marks->first()[1].toInt(), keptAll ? 3 : 5);
        const QList<TestSummary> tests = listed(settings.archivePath);
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests[0].id.toString(QUuid::WithoutBraces), testId);
        QCOMPARE(tests[0].measurementCount, 6);
        QCOMPARE(tests[0].lastVolts, voltsOf(5));
        QCOMPARE(tests[0].lastMeasuredUtc, start.startedUtc.addSecs(300));
    }

    // SQLite opened a FIFO in the archive's place (and waited in open() for a reader)
    // or wrote its pages into a device: the archive is written only as a regular file.
    void archiveOnlyAsARegularFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const QString &kind : filenodes::refusedKinds())
            QTest::addRow("archive.sqlite: %s", qPrintable(kind)) << "archive.sqlite" << kind;
        QTest::newRow("archive.sqlite-wal: fifo") << "archive.sqlite-wal"
                                                  << "fifo";
    }

    void archiveOnlyAsARegularFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        const QString node = directory.filePath(name);
        const filenodes::Made made = filenodes::make(kind, node);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);
        {
            StationStore store(settings);
            StoreWatch watch(store);
            store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.archive, StoreStatus::Archive::Failing, 10000);
            QVERIFY2(watch.status.problem.contains("«" + node + "»: это "), qPrintable(watch.status.problem));
        }
        QCOMPARE(filenodes::kindAt(node), kind.startsWith("link to ") ? kind.mid(8) : kind);
    }

    // After 1, 2, 4 … 30 s at most, less a random part: stations that lost their server
    // together do not all come back in the same second.
    void reconnectWaitsGrowAndSpread()
    {
        const QList<int> longest = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (int failures = 1; failures <= longest.size(); ++failures) {
            QCOMPARE(Forwarder::reconnectDelayMs(failures, 0.0), longest[failures - 1]);
            QCOMPARE(Forwarder::reconnectDelayMs(failures, 1.0), longest[failures - 1] / 2);
        }
        QRandomGenerator random(27);
        QSet<int> seconds;
        for (int station = 0; station < 64; ++station)
            seconds.insert(Forwarder::reconnectDelayMs(10, random.generateDouble()) / 1000);
        QVERIFY2(seconds.size() >= 10, qPrintable(QString::number(seconds.size())));
    }

    // How the lab's server lists each station's connection.
    void applicationNames_data()
    {
        QTest::addColumn<QString>("stationName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a plain name") << "Bench 3"
                                      << "station Bench 3";
        QTest::newRow("a Russian name: the id") << "Стенд 3"
                                                << "station 5b0c3c1e";
        QTest::newRow("too long") << QString(80, u'x') << QStringLiteral("station ") + QString(55, u'x');
    }

    void applicationNames()
    {
        QFETCH(QString, stationName);
        QFETCH(QString, expected);
        QCOMPARE(stationApplicationName(stationName, QStringLiteral("5b0c3c1e-9d2a-4f7e-8c11-2f0e6a1d3b47")), expected);
    }

    // Writes that fail as on a full disk: reported, held, then written in order once
    // the disk takes them again; the session's calls go on meanwhile.
    void fullDiskIsReportedAndNothingLost()
    {
        SKIP_WITHOUT_FULL_DISK();
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path());
        QUuid id;
        {
            StationStore store(settings);
            StoreWatch watch(store);
            id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            for (int i = 0; i < 5; ++i)
                store.measurementTaken(measurement(i));
            QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 5, 10000);

            FullDisk full(0);
            for (int i = 5; i < 10; ++i)
                store.measurementTaken(measurement(i));
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.archive, StoreStatus::Archive::Failing, 10000);
            QVERIFY2(
                watch.status.problem.contains(QStringLiteral("не удаётся записать")), qPrintable(watch.status.problem));
            QVERIFY(watch.eventContains(QStringLiteral("не удаётся записать")));
            for (int i = 10; i < 15; ++i)
                store.measurementTaken(measurement(i));

            full.lift();
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.archive, StoreStatus::Archive::Writing, 20000);
            QVERIFY(watch.eventContains(QStringLiteral("снова записывается")));
        }
        const StoredTest test = readBack(settings.archivePath, id);
        QCOMPARE(test.measurements.size(), 15);
        for (int i = 0; i < 15; ++i)
            QCOMPARE(test.measurements[i].volts, voltsOf(i));
    }
};

QTEST_GUILESS_MAIN(StoreArchiveTest)
#include "tst_store_archive.moc"
