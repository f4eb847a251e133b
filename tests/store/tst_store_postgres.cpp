#include "store/postgres_fixture.h"
#include "store/store_fixture.h"

#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "store/StoreSchema.h"
#include "store/StoredTestExport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace storetest;

namespace {

constexpr int ForwardTimeoutMs = 60000;

} // namespace

// The lab's database: a throw-away PostgreSQL server of the test's own, one database a test.
class StorePostgresTest : public QObject {
    Q_OBJECT

    pgtest::TemporaryPostgres m_server;
    int m_databases = 0;
    const QString m_owner = QStringLiteral("lab_owner");

    QString newDatabase(const QString &owner)
    {
        const QString name = QStringLiteral("lab_%1").arg(++m_databases);
        if (!m_server.createDatabase(name, owner))
            qWarning() << m_server.error();
        return name;
    }

    qint64 value(const QString &database, const QString &sql)
    {
        const auto rows = m_server.rows(sql, database);
        return rows && !rows->isEmpty() ? rows->first().toLongLong() : -1;
    }

    QStringList column(const QString &database, const QString &sql)
    {
        return m_server.rows(sql, database).value_or(QStringList{});
    }

    static QStringList expectedVolts(int count)
    {
        QStringList volts;
        for (int i = 0; i < count; ++i)
            volts.append(QString::number(voltsOf(i), 'g', 17));
        return volts;
    }

    QStringList storedVolts(const QString &database)
    {
        QStringList volts;
        for (const QString &text :
            column(database, QStringLiteral("SELECT volts FROM measurements ORDER BY instrument_ticks")))
            volts.append(QString::number(text.toDouble(), 'g', 17));
        return volts;
    }

private slots:
    void initTestCase()
    {
        const QString unavailable = pgtest::TemporaryPostgres::unavailableReason();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_server.usePassFile();
        // The lab's owner of the schema: may create tables in the databases it owns.
        QVERIFY2(m_server.createRole(m_owner, QStringLiteral("owner-password")), qPrintable(m_server.error()));
    }

    // An empty database gets the schema; the test, its measurements in order and its end follow.
    void forwardsToTheLabDatabase()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        const TestStart start = testStart(QStringLiteral("АКБ №117"), QStringLiteral("117.txt"));
        const QDateTime stoppedAt = start.startedUtc.addDays(1);
        StationStore store(settings);
        StoreWatch watch(store);
        const QUuid id = store.testStarted(start);
        for (int i = 0; i < 5; ++i)
            store.measurementTaken(measurement(i));
        store.testEnded(stoppedAt, EndReason::Stop);

        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM tests WHERE ended_at IS NOT NULL")), 1,
            ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: на связи"), ForwardTimeoutMs);
        QCOMPARE(value(database, QStringLiteral("SELECT max(version) FROM schema_version")), knownSchemaVersion());
        QCOMPARE(storedVolts(database), expectedVolts(5));
        QCOMPARE(column(database, QStringLiteral("SELECT id || '|' || name FROM stations")),
            QStringList{settings.station.id.toString(QUuid::WithoutBraces) + u'|' + settings.station.name});
        QCOMPARE(
            column(database, QStringLiteral("SELECT id || '|' || end_reason || '|' || measurement_count FROM tests")),
            QStringList{id.toString(QUuid::WithoutBraces) + QStringLiteral("|stop|5")});

        // The lab's copy reads back exactly as the station's own.
        StoreReader lab(m_server.url(m_owner, database));
        StoreReader archive(settings.archivePath);
        QString error;
        QVERIFY2(lab.open(&error), qPrintable(error));
        QVERIFY2(archive.open(&error), qPrintable(error));
        const auto fromLab = lab.readTest(id, &error);
        const auto fromArchive = archive.readTest(id, &error);
        QVERIFY(fromLab && fromArchive);
        QCOMPARE(fromLab->summary.startedUtc, start.startedUtc);
        QCOMPARE(fromLab->summary.endedUtc, stoppedAt);
        QCOMPARE(fromLab->summary.firstVolts, voltsOf(0));
        QCOMPARE(fromLab->summary.lastVolts, voltsOf(4));
        QCOMPARE(fromLab->measurements.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(fromLab->measurements[i].days, fromArchive->measurements[i].days);
            QCOMPARE(fromLab->measurements[i].volts, fromArchive->measurements[i].volts);
            QCOMPARE(fromLab->measurements[i].recordNumber, fromArchive->measurements[i].recordNumber);
            QCOMPARE(fromLab->measurements[i].receivedUtc, fromArchive->measurements[i].receivedUtc);
        }
        QCOMPARE(resultsLogLines(*fromLab), resultsLogLines(*fromArchive));
        QVERIFY(watch.events.isEmpty());
    }

    // The server goes away mid-test: measurements wait in the archive, the label
    // counts them, and they follow in order, once each, when it returns.
    void outageWaitsInTheArchive()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        for (int i = 0; i < 10; ++i)
            store.measurementTaken(measurement(i));
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 10, ForwardTimeoutMs);

        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        for (int i = 10; i < 30; ++i)
            store.measurementTaken(measurement(i));
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: ждут 20"), ForwardTimeoutMs);
        QCOMPARE(watch.status.database, StoreStatus::Database::Unreachable);
        QVERIFY(!watch.status.problem.isEmpty());
        QVERIFY2(watch.eventContains(QStringLiteral("потеряна")), qPrintable(watch.events.join(u'\n')));

        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 30, ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: на связи"), ForwardTimeoutMs);
        QVERIFY(watch.eventContains(QStringLiteral("восстановлена")));
        QCOMPARE(storedVolts(database), expectedVolts(30));
        QCOMPARE(value(database, QStringLiteral("SELECT measurement_count FROM tests")), 30);
    }

    // A station restarted while its database was away sends what waited, once; a
    // batch sent again (its mark lost in a crash) changes nothing there.
    void restartResumesForwardingOnceEach()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        const TestStart start = testStart(QStringLiteral("X"), QStringLiteral("x.txt"));
        QVERIFY2(m_server.stop(), qPrintable(m_server.error()));
        {
            StationStore store(settings);
            StoreWatch watch(store);
            store.testStarted(start);
            for (int i = 0; i < 8; ++i)
                store.measurementTaken(measurement(i));
            QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: ждут 8"), ForwardTimeoutMs);
            QVERIFY(watch.eventContains(QStringLiteral("недоступна")));
        }
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        {
            StationStore store(settings);
            QTRY_COMPARE_WITH_TIMEOUT(
                value(database, QStringLiteral("SELECT count(*) FROM measurements")), 8, ForwardTimeoutMs);
        }

        const QString name = QStringLiteral("forget-marks");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(settings.archivePath);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("UPDATE forwarding SET tests_through = 0, measurements_through = 0")));
        }
        QSqlDatabase::removeDatabase(name);
        {
            StationStore store(settings);
            StoreWatch watch(store);
            store.resumed(start);
            store.measurementTaken(measurement(8));
            store.measurementTaken(measurement(9));
            QTRY_COMPARE_WITH_TIMEOUT(
                value(database, QStringLiteral("SELECT count(*) FROM measurements")), 10, ForwardTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.waiting, 0, ForwardTimeoutMs);
        }
        QCOMPARE(value(database, QStringLiteral("SELECT count(*) FROM tests")), 1);
        QCOMPARE(value(database, QStringLiteral("SELECT measurement_count FROM tests")), 10);
        QCOMPARE(storedVolts(database), expectedVolts(10));
    }

    void wrongPasswordIsReportedAndMended()
    {
        QTemporaryDir directory;
        const QString role = QStringLiteral("mistyped");
        QVERIFY2(
            m_server.createRole(role, QStringLiteral("right"), QStringLiteral("wrong")), qPrintable(m_server.error()));
        const QString database = newDatabase(role);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(role, database));
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        for (int i = 0; i < 3; ++i)
            store.measurementTaken(measurement(i));
        QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Unreachable, ForwardTimeoutMs);
        QVERIFY2(watch.status.problem.contains(QStringLiteral("password authentication failed")),
            qPrintable(watch.status.problem));
        QVERIFY(watch.eventContains(QStringLiteral("недоступна")));
        QVERIFY(!watch.events.join(u' ').contains(QStringLiteral("wrong")));
        QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 3, 10000);

        m_server.setPassFilePassword(role, QStringLiteral("right"));
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 3, ForwardTimeoutMs);
    }

    void badAddressesAreRefusedOrRetried_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("label");
        QTest::newRow("a password in the address")
            << "postgresql://lab_owner:owner-password@127.0.0.1/lab" << int(StoreStatus::Database::Refused) << "pgpass"
            << "База: отказ";
        QTest::newRow("not PostgreSQL") << "mysql://lab_owner@127.0.0.1/lab" << int(StoreStatus::Database::Refused)
                                        << "postgresql://"
                                        << "База: отказ";
        QTest::newRow("nobody listening")
            << "postgresql://lab_owner@127.0.0.1:1/lab" << int(StoreStatus::Database::Unreachable) << "refused"
            << "База: ждут 1";
    }

    // The station goes on with its archive whatever the address says.
    void badAddressesAreRefusedOrRetried()
    {
        QFETCH(QString, url);
        QFETCH(int, state);
        QFETCH(QString, problem);
        QFETCH(QString, label);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path(), url);
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        store.measurementTaken(measurement(0));
        QTRY_COMPARE_WITH_TIMEOUT(int(watch.status.database), state, ForwardTimeoutMs);
        QVERIFY2(watch.status.problem.contains(problem, Qt::CaseInsensitive), qPrintable(watch.status.problem));
        QVERIFY(!watch.events.isEmpty());
        QVERIFY(!watch.events.join(u' ').contains(QStringLiteral("owner-password")));
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), label, ForwardTimeoutMs);
        QCOMPARE(watch.status.archive, StoreStatus::Archive::Writing);
        QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 1, 10000);
    }

    // A newer program's schema is left as it is; the station keeps to its archive.
    void newerSchemaIsRefused()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        QVERIFY(m_server.runAs(m_owner,
            QStringLiteral("CREATE TABLE schema_version (version integer PRIMARY KEY);"
                           " INSERT INTO schema_version VALUES (%1)")
                .arg(knownSchemaVersion() + 1),
            database));
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        store.measurementTaken(measurement(0));
        QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Refused, ForwardTimeoutMs);
        QVERIFY2(watch.status.problem.contains(QStringLiteral("новее")), qPrintable(watch.status.problem));
        QVERIFY(watch.eventContains(QStringLiteral("новее")));
        QCOMPARE(storeLabelText(watch.status), QStringLiteral("База: отказ"));
        QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 1, 10000);
        QCOMPARE(value(database, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'tests'")), 0);

        StoreReader reader(m_server.url(m_owner, database));
        QString error;
        QVERIFY(!reader.open(&error));
        QVERIFY2(error.contains(QStringLiteral("новее")), qPrintable(error));
    }

    // The role the README gives the lab: stations insert and read, and cannot delete.
    void minimalRoleInsertsAndReadsButCannotDelete()
    {
        QTemporaryDir ownerDirectory;
        const QString database = newDatabase(m_owner);
        {
            StationStore owner(stationSettings(ownerDirectory.path(), m_server.url(m_owner, database)));
            StoreWatch watch(owner);
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        }
        QVERIFY2(m_server.runFile(QStringLiteral(STORE_SOURCE_DIR "/station_role.sql"), database),
            qPrintable(m_server.error()));
        QVERIFY(m_server.run(QStringLiteral("ALTER ROLE station PASSWORD 'station-password'")));
        m_server.setPassFilePassword(QStringLiteral("station"), QStringLiteral("station-password"));

        QTemporaryDir directory;
        const StoreSettings settings =
            stationSettings(directory.path(), m_server.url(QStringLiteral("station"), database));
        {
            StationStore store(settings);
            StoreWatch watch(store);
            store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            for (int i = 0; i < 4; ++i)
                store.measurementTaken(measurement(i));
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Instrument);
            QTRY_COMPARE_WITH_TIMEOUT(
                value(database, QStringLiteral("SELECT count(*) FROM tests WHERE end_reason = 'instrument'")), 1,
                ForwardTimeoutMs);
            QVERIFY2(watch.status.problem.isEmpty(), qPrintable(watch.status.problem));
        }
        QCOMPARE(value(database, QStringLiteral("SELECT measurement_count FROM tests")), 4);

        const QString station = QStringLiteral("station");
        QVERIFY(m_server.runAs(station, QStringLiteral("SELECT count(*) FROM measurements"), database));
        QVERIFY(m_server.runAs(
            station, QStringLiteral("INSERT INTO stations VALUES (gen_random_uuid(), 'Стенд 9')"), database));
        for (const QString &forbidden : {QStringLiteral("DELETE FROM measurements"),
                 QStringLiteral("UPDATE measurements SET volts = 0"), QStringLiteral("TRUNCATE measurements"),
                 QStringLiteral("DELETE FROM tests"), QStringLiteral("UPDATE tests SET object_name = 'Y'"),
                 QStringLiteral("DROP TABLE measurements"), QStringLiteral("DELETE FROM schema_version")}) {
            QVERIFY2(!m_server.runAs(station, forbidden, database), qPrintable(forbidden));
        }
        QCOMPARE(value(database, QStringLiteral("SELECT count(*) FROM measurements")), 4);
    }

    // The lab's view: every station's tests from one database, filtered.
    void listsTestsAcrossStations()
    {
        const QString database = newDatabase(m_owner);
        const QString url = m_server.url(m_owner, database);
        QTemporaryDir first;
        QTemporaryDir second;
        const QList<StoreSettings> stations = {stationSettings(first.path(), url, QStringLiteral("Стенд 1")),
            stationSettings(second.path(), url, QStringLiteral("Стенд 2"))};
        for (int s = 0; s < stations.size(); ++s) {
            StationStore store(stations[s]);
            TestStart start = testStart(
                s == 0 ? QStringLiteral("Аккумулятор 117") : QStringLiteral("Элемент 5"), QStringLiteral("x.txt"));
            start.startedUtc = start.startedUtc.addDays(10 * s);
            store.testStarted(start);
            for (int i = 0; i < 3 + s; ++i)
                store.measurementTaken(measurement(i));
            QTRY_COMPARE_WITH_TIMEOUT(
                value(database, QStringLiteral("SELECT count(*) FROM tests")), s + 1, ForwardTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(store.status().waiting, 0, ForwardTimeoutMs);
        }

        StoreReader reader(url);
        QString error;
        QVERIFY2(reader.open(&error), qPrintable(error));
        const auto all = reader.listTests({}, &error);
        QVERIFY2(all, qPrintable(error));
        QCOMPARE(all->size(), 2);
        QCOMPARE(all->at(0).stationName, QStringLiteral("Стенд 1"));
        QCOMPARE(all->at(0).measurementCount, 3);
        QCOMPARE(all->at(1).stationName, QStringLiteral("Стенд 2"));
        QCOMPARE(all->at(1).measurementCount, 4);
        QCOMPARE(all->at(1).lastVolts, voltsOf(3));

        TestListFilter filter;
        filter.objectContains = QStringLiteral("аккумулятор");
        const auto byObject = reader.listTests(filter, &error);
        QCOMPARE(byObject->size(), 1);
        QCOMPARE(byObject->at(0).stationName, QStringLiteral("Стенд 1"));
        TestListFilter since;
        since.since = testStart({}, {}).startedUtc.toLocalTime().date().addDays(5);
        const auto recent = reader.listTests(since, &error);
        QVERIFY2(recent, qPrintable(error));
        QCOMPARE(recent->size(), 1);
        QCOMPARE(recent->at(0).objectName, QStringLiteral("Элемент 5"));
    }

    // Without an archive kept, the local file holds only what waits for the database.
    void withoutArchiveOnlyWhatWaitsIsKept()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        settings.keepArchive = false;
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        for (int i = 0; i < 6; ++i)
            store.measurementTaken(measurement(i));
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 6, ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 0, 10000);
        QCOMPARE(watch.status.archive, StoreStatus::Archive::Off);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: на связи"), ForwardTimeoutMs);
    }
};

QTEST_GUILESS_MAIN(StorePostgresTest)
#include "tst_store_postgres.moc"
