#include "store/store_fixture.h"
#include "support/FullDisk.h"

#include "store/PostgresUrl.h"
#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "store/StoreSchema.h"
#include "store/StoredTestExport.h"

#include "results/ResultsLines.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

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
