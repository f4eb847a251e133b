#include "store/postgres_fixture.h"
#include "store/store_fixture.h"

#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "store/StoreSchema.h"
#include "store/StoredTestExport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace storetest;

namespace {

constexpr int ForwardTimeoutMs = 60000;
// "A close never waits more than a few seconds for the store."
constexpr qint64 CloseLimitMs = 3000;

// A server that takes connections and never answers: the connections are taken and
// left waiting, unread and never written to.
class SilentServer {
public:
    SilentServer()
    {
        if (m_server.listen(QHostAddress::LocalHost))
            m_port = m_server.serverPort();
    }
    quint16 port() const { return m_port; }

private:
    QTcpServer m_server;
    quint16 m_port = 0;
};

// The commands of a README section's ```sh blocks, one list a block, comments left out.
QList<QStringList> readmeCommandBlocks(const QString &from, const QString &to)
{
    QFile file(QStringLiteral(PROJECT_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(from);
    const qsizetype end = text.indexOf(to, start);
    if (start < 0 || end < 0)
        return {};
    QList<QStringList> blocks;
    const QRegularExpression block(QStringLiteral("```sh\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch &match : block.globalMatch(text.mid(start, end - start))) {
        QStringList commands;
        for (QString line : match.captured(1).split(u'\n')) {
            line = line.trimmed();
            const qsizetype comment = line.indexOf(QStringLiteral("  #"));
            if (comment >= 0)
                line = line.left(comment).trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                commands.append(line);
        }
        blocks.append(commands);
    }
    return blocks;
}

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

    // An instrument restarted mid-test: the lab's database holds every measurement
    // after it too, once each, in the order taken.
    void restartedInstrumentReachesTheDatabase()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        const QList<MeasurementRecord> taken = restartedRun(10, 10);
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        for (const MeasurementRecord &record : taken)
            store.measurementTaken(record);
        store.measurementTaken(taken.last());
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), taken.size(), ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: на связи"), ForwardTimeoutMs);
        QStringList expected;
        for (const MeasurementRecord &record : taken)
            expected.append(QString::number(record.volts, 'g', 17));
        QStringList stored;
        for (const QString &text :
            column(database, QStringLiteral("SELECT volts FROM measurements ORDER BY segment, instrument_ticks")))
            stored.append(QString::number(text.toDouble(), 'g', 17));
        QCOMPARE(stored, expected);
        QCOMPARE(value(database, QStringLiteral("SELECT measurement_count FROM tests")), taken.size());
        QCOMPARE(value(database, QStringLiteral("SELECT last_segment FROM tests")), 1);
    }

    // A table locked by another session holds the station's statement: the label
    // counts what waits, a close does not wait for the server, and what waited
    // follows once the lock is gone, once each.
    void lockedTableHoldsNeitherTheLabelNorTheClose()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        auto store = std::make_unique<StationStore>(settings);
        StoreWatch watch(*store);
        store->testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        for (int i = 0; i < 3; ++i)
            store->measurementTaken(measurement(i));
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 3, ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: на связи"), ForwardTimeoutMs);

        const std::unique_ptr<QProcess> lock = m_server.startSession(
            QStringLiteral("BEGIN; LOCK TABLE measurements IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(30); COMMIT"),
            database);
        QTRY_COMPARE_WITH_TIMEOUT(value(database,
                                      QStringLiteral("SELECT count(*) FROM pg_locks WHERE granted"
                                                     " AND mode = 'AccessExclusiveLock'"
                                                     " AND relation = 'measurements'::regclass")),
            1, ForwardTimeoutMs);
        for (int i = 3; i < 6; ++i)
            store->measurementTaken(measurement(i));
        QTRY_VERIFY_WITH_TIMEOUT(value(database,
                                     QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                                    " WHERE wait_event_type = 'Lock' AND usename = 'lab_owner'")) > 0,
            ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(storeLabelText(watch.status), QStringLiteral("База: ждут 3"), 20000);

        QElapsedTimer closing;
        closing.start();
        store.reset();
        const qint64 closeMs = closing.elapsed();
        QVERIFY2(closeMs < CloseLimitMs, qPrintable(QStringLiteral("closed after %1 ms").arg(closeMs)));

        QVERIFY(m_server.run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                            " WHERE query LIKE '%pg_sleep(30)%' AND pid <> pg_backend_pid()"),
            database));
        lock->waitForFinished(10000);
        StationStore again(settings);
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 6, ForwardTimeoutMs);
        QCOMPARE(storedVolts(database), expectedVolts(6));
        QCOMPARE(value(database, QStringLiteral("SELECT measurement_count FROM tests")), 6);
    }

    // A server that takes the connection and never answers: the close does not wait for it.
    void silentServerDoesNotHoldTheClose()
    {
        SilentServer silent;
        QVERIFY(silent.port() != 0);
        QTemporaryDir directory;
        const StoreSettings settings = stationSettings(directory.path(),
            QStringLiteral("postgresql://%1@127.0.0.1:%2/lab?connect_timeout=60").arg(m_owner).arg(silent.port()));
        auto store = std::make_unique<StationStore>(settings);
        store->testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
        store->measurementTaken(measurement(0));
        QTRY_COMPARE_WITH_TIMEOUT(measurementsInArchive(settings.archivePath), 1, 10000);
        QTest::qWait(500); // the connection attempt under way
        QElapsedTimer closing;
        closing.start();
        store.reset();
        const qint64 closeMs = closing.elapsed();
        QVERIFY2(closeMs < CloseLimitMs, qPrintable(QStringLiteral("closed after %1 ms").arg(closeMs)));
        QCOMPARE(measurementsInArchive(settings.archivePath), 1);
    }

    void eachStationNamesItsConnection_data()
    {
        QTest::addColumn<QString>("stationName");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("expected"); // "id": "station " and the start of the station's id
        QTest::newRow("its name") << "Bench 7"
                                  << ""
                                  << "station Bench 7";
        QTest::newRow("a Russian name: its id") << "Стенд 7"
                                                << ""
                                                << "id";
        QTest::newRow("the address names one") << "Bench 7"
                                               << "?application_name=lab-bench"
                                               << "lab-bench";
    }

    void eachStationNamesItsConnection()
    {
        QFETCH(QString, stationName);
        QFETCH(QString, parameters);
        QFETCH(QString, expected);
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings =
            stationSettings(directory.path(), m_server.url(m_owner, database) + parameters, stationName);
        if (expected == QStringLiteral("id"))
            expected = QStringLiteral("station ") + settings.station.id.toString(QUuid::WithoutBraces).left(8);
        StationStore store(settings);
        StoreWatch watch(store);
        QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        QCOMPARE(column(database,
                     QStringLiteral("SELECT application_name FROM pg_stat_activity"
                                    " WHERE usename = 'lab_owner' AND datname = current_database()")),
            QStringList{expected});
    }

    // Figures, the status row and events reach the lab's database, and a page that
    // listens on station_lab hears of each.
    void figuresStatusAndEventsAreHeardOf()
    {
        QTemporaryDir directory;
        const QString database = newDatabase(m_owner);
        const StoreSettings settings = stationSettings(directory.path(), m_server.url(m_owner, database));
        {
            StationStore schema(settings);
            StoreWatch watch(schema);
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        }
        QList<QJsonObject> heard;
        const QString name = QStringLiteral("listener");
        {
            QSqlDatabase listener = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            listener.setHostName(m_server.host());
            listener.setPort(m_server.port());
            listener.setDatabaseName(database);
            listener.setUserName(m_server.adminUser());
            QVERIFY2(listener.open(), qPrintable(listener.lastError().text()));
            QVERIFY(listener.driver()->subscribeToNotification(QStringLiteral("station_lab")));
            connect(listener.driver(), &QSqlDriver::notification, this,
                [&heard](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) {
                    heard.append(QJsonDocument::fromJson(payload.toString().toUtf8()).object());
                });

            StationStore store(settings);
            const QUuid id = store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            store.measurementTaken(measurement(1));
            TestFigures figures;
            figures.passLimit = 2.0;
            figures.warningLimit = 5.0;
            figures.rate = 1.25;
            figures.rateLow = 1.0;
            figures.rateHigh = 1.5;
            figures.verdict = StoredVerdict::Pass;
            figures.final = true;
            figures.finalAtDays = 1.5;
            figures.minimumTestDays = 1.0;
            figures.settlingDays = 0.25;
            figures.resolutionVolts = 0.0001;
            figures.modelRevision = 1;
            store.figuresComputed(figures);
            StationStatus status;
            status.link = LinkState::Live;
            status.testRunning = true;
            status.alarmsWaiting = 1;
            status.alarmKinds = {QStringLiteral("memory_nearly_full")};
            store.reportStatus(status);
            store.recordEvent({StoreEventKind::AlarmStart, {}, QStringLiteral("memory_nearly_full"),
                QStringLiteral("Память прибора почти заполнена")});

            const QString test = id.toString(QUuid::WithoutBraces);
            const QString station = settings.station.id.toString(QUuid::WithoutBraces);
            QTRY_COMPARE_WITH_TIMEOUT(
                column(database,
                    QStringLiteral("SELECT concat_ws('|', test_id, pass_limit, warning_limit, rate, rate_low,"
                                   " rate_high, verdict, final, final_at_days, minimum_test_days, settling_days,"
                                   " resolution_volts, model_revision) FROM test_figures")),
                QStringList{test + QStringLiteral("|2|5|1.25|1|1.5|pass|t|1.5|1|0.25|0.0001|1")}, ForwardTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(
                column(database,
                    QStringLiteral("SELECT concat_ws('|', station_id, link, test_running, test_id, alarms_waiting,"
                                   " alarm_kinds, backlog) FROM station_status")),
                QStringList{station + QStringLiteral("|live|t|") + test + QStringLiteral("|1|memory_nearly_full|0")},
                ForwardTimeoutMs);
            QTRY_COMPARE_WITH_TIMEOUT(column(database,
                                          QStringLiteral("SELECT concat_ws('|', station_id, test_id, kind, alarm, text)"
                                                         " FROM events")),
                QStringList{station + u'|' + test +
                    QStringLiteral("|alarm_start|memory_nearly_full|Память прибора почти заполнена")},
                ForwardTimeoutMs);
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Lost);
            QTRY_COMPARE_WITH_TIMEOUT(
                value(database, QStringLiteral("SELECT count(*) FROM tests WHERE end_reason = 'lost'")), 1,
                ForwardTimeoutMs);

            const auto heardOf = [&](const QString &what) {
                return std::any_of(heard.begin(), heard.end(), [&](const QJsonObject &payload) {
                    return payload.value(QStringLiteral("what")).toString() == what &&
                        payload.value(QStringLiteral("station")).toString() == station &&
                        payload.value(QStringLiteral("test")).toString() == test;
                });
            };
            for (const QString &what : {QStringLiteral("test"), QStringLiteral("measurements"),
                     QStringLiteral("figures"), QStringLiteral("status"), QStringLiteral("event")})
                QTRY_VERIFY2_WITH_TIMEOUT(heardOf(what), qPrintable(what), ForwardTimeoutMs);
            const auto measurements = std::find_if(heard.begin(), heard.end(), [](const QJsonObject &payload) {
                return payload.value(QStringLiteral("what")).toString() == QStringLiteral("measurements");
            });
            QCOMPARE(measurements->value(QStringLiteral("count")).toInt(), 2);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // A lab database of version 1 with the stations' role of then: a station logging in
    // with it cannot migrate and says why; the owner's station migrates, the rows stay,
    // the roles get the new tables, and the waiting station goes on.
    void versionOneDatabaseIsMigratedWithItsRoles()
    {
        const QString database = newDatabase(m_owner);
        const QString ownerUrl = m_server.url(m_owner, database);
        const QString connection = QStringLiteral("version1");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(m_server.host());
            db.setPort(m_server.port());
            db.setDatabaseName(database);
            db.setUserName(m_owner);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QCOMPARE(ensureSchema(db, SqlDialect::Postgres, 1).version, 1);
        }
        QSqlDatabase::removeDatabase(connection);
        const QString stationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString testId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QVERIFY(m_server.runAs(m_owner,
            QStringLiteral("INSERT INTO stations VALUES ('%1', 'Стенд 0');"
                           " INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                           "  VALUES ('%2', '%1', 'X', '', 'x.txt', '2026-11-30 09:15:30.25Z');"
                           " INSERT INTO measurements SELECT '%2', n * 468750, n, n * 468750 / 675000000.0,"
                           "  12.8 - n * 0.001, now() FROM generate_series(0, 2) n")
                .arg(stationId, testId),
            database));
        QVERIFY(m_server.run(QStringLiteral("CREATE ROLE station_v1 LOGIN PASSWORD 'v1-password';"
                                            " CREATE ROLE report_v1 LOGIN PASSWORD 'v1-password'"),
            database));
        QVERIFY(m_server.run(QStringLiteral("GRANT USAGE ON SCHEMA public TO station_v1, report_v1;"
                                            " GRANT SELECT ON schema_version TO station_v1;"
                                            " GRANT SELECT, INSERT ON stations, tests, measurements TO station_v1;"
                                            " GRANT UPDATE (name) ON stations TO station_v1;"
                                            " GRANT UPDATE (ended_at, end_reason) ON tests TO station_v1;"
                                            " GRANT SELECT ON ALL TABLES IN SCHEMA public TO report_v1"),
            database));
        m_server.setPassFilePassword(QStringLiteral("station_v1"), QStringLiteral("v1-password"));

        QTemporaryDir directory;
        const StoreSettings settings =
            stationSettings(directory.path(), m_server.url(QStringLiteral("station_v1"), database));
        StationStore store(settings);
        StoreWatch watch(store);
        store.testStarted(testStart(QStringLiteral("Y"), QStringLiteral("y.txt")));
        store.measurementTaken(measurement(0));
        QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Unreachable, ForwardTimeoutMs);
        QVERIFY2(watch.status.problem.contains(QStringLiteral("Схема базы данных не создана")),
            qPrintable(watch.status.problem));
        QCOMPARE(value(database, QStringLiteral("SELECT max(version) FROM schema_version")), 1);

        {
            QTemporaryDir ownerDirectory;
            StationStore owner(stationSettings(ownerDirectory.path(), ownerUrl));
            StoreWatch ownerWatch(owner);
            QTRY_COMPARE_WITH_TIMEOUT(ownerWatch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        }
        QCOMPARE(value(database, QStringLiteral("SELECT max(version) FROM schema_version")), knownSchemaVersion());
        QCOMPARE(column(database,
                     QStringLiteral("SELECT concat_ws('|', segment, measured_at = timestamptz '2026-11-30 09:15:30.25Z'"
                                    " + days * interval '1 day') FROM measurements ORDER BY instrument_ticks")),
            (QStringList{QStringLiteral("0|t"), QStringLiteral("0|t"), QStringLiteral("0|t")}));
        QCOMPARE(column(database, QStringLiteral("SELECT concat_ws('|', measurement_count, last_segment) FROM tests")),
            QStringList{QStringLiteral("3|0")});
        for (const QString &right : {QStringLiteral("'station_v1', 'test_figures', 'INSERT'"),
                 QStringLiteral("'station_v1', 'station_status', 'UPDATE'"),
                 QStringLiteral("'station_v1', 'events', 'INSERT'"), QStringLiteral("'report_v1', 'events', 'SELECT'"),
                 QStringLiteral("'report_v1', 'station_status', 'SELECT'")})
            QCOMPARE(value(database, QStringLiteral("SELECT has_table_privilege(%1)::int").arg(right)), 1);
        QCOMPARE(
            value(database, QStringLiteral("SELECT has_table_privilege('report_v1', 'events', 'INSERT')::int")), 0);
        QCOMPARE(
            value(database, QStringLiteral("SELECT has_table_privilege('station_v1', 'events', 'DELETE')::int")), 0);

        QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            value(database, QStringLiteral("SELECT count(*) FROM measurements")), 4, ForwardTimeoutMs);
    }

    // The README's lab set-up, its commands run as written on a server fresh from
    // initdb (as its superuser, for "sudo -u postgres"), one station making the schema
    // between them: the stations' role then stores a test, the lab page's role only reads.
    void readmeLabSetUpWorksAsWritten()
    {
        const QList<QStringList> blocks = readmeCommandBlocks(
            QStringLiteral("**Pointing a lab's stations at one server.**"), QStringLiteral("**The label**"));
        QCOMPARE(blocks.size(), 2);
        pgtest::TemporaryPostgres fresh;
        QVERIFY2(fresh.start(), qPrintable(fresh.error()));
        // The passwords of this server's roles for this test only.
        const std::shared_ptr<void> restore(nullptr, [this](void *) { m_server.usePassFile(); });
        const QMap<QString, QString> passwords = {{QStringLiteral("lab_owner"), QStringLiteral("owner-secret")},
            {QStringLiteral("station"), QStringLiteral("station-secret")},
            {QStringLiteral("lab_reader"), QStringLiteral("reader-secret")}};
        const auto runBlock = [&](const QStringList &commands) {
            for (const QString &written : commands) {
                const QString asSuperuser = QStringLiteral("sudo -u postgres ");
                if (!written.startsWith(asSuperuser))
                    return QStringLiteral("not the superuser's: %1").arg(written);
                // A password prompt: the role's password, twice.
                QByteArray input;
                for (auto role = passwords.begin(); role != passwords.end(); ++role) {
                    if (written.contains(QStringLiteral("--pwprompt ") + role.key()) ||
                        written.contains(QStringLiteral("\\password ") + role.key()))
                        input = (role.value() + u'\n' + role.value() + u'\n').toUtf8();
                }
                if (!fresh.runCommandLine(written.mid(asSuperuser.size()), QStringLiteral(PROJECT_SOURCE_DIR), input))
                    return fresh.error();
            }
            return QString();
        };
        QCOMPARE(runBlock(blocks[0]), QString());
        for (auto role = passwords.begin(); role != passwords.end(); ++role)
            fresh.setPassFilePassword(role.key(), role.value());
        fresh.usePassFile();
        const auto url = [&](const QString &user) { return fresh.url(user, QStringLiteral("selfdischarge")); };
        {
            QTemporaryDir ownerDirectory;
            StationStore owner(stationSettings(ownerDirectory.path(), url(QStringLiteral("lab_owner"))));
            StoreWatch watch(owner);
            QTRY_COMPARE_WITH_TIMEOUT(watch.status.database, StoreStatus::Database::Connected, ForwardTimeoutMs);
        }
        QCOMPARE(runBlock(blocks[1]), QString());

        QTemporaryDir directory;
        {
            StationStore store(stationSettings(directory.path(), url(QStringLiteral("station"))));
            StoreWatch watch(store);
            store.testStarted(testStart(QStringLiteral("X"), QStringLiteral("x.txt")));
            store.measurementTaken(measurement(0));
            store.figuresComputed({});
            store.reportStatus({});
            store.recordEvent({StoreEventKind::Journal, {}, {}, QStringLiteral("тест идёт в приборе")});
            store.testEnded(QDateTime::currentDateTimeUtc(), EndReason::Stop);
            QTRY_COMPARE_WITH_TIMEOUT(
                fresh
                    .rows(QStringLiteral("SELECT concat((SELECT count(*) FROM measurements),"
                                         " (SELECT count(*) FROM test_figures),"
                                         " (SELECT count(*) FROM station_status),"
                                         " (SELECT count(*) FROM events),"
                                         " (SELECT count(*) FROM tests WHERE ended_at IS NOT NULL))"),
                        QStringLiteral("selfdischarge"))
                    .value_or(QStringList{}),
                QStringList{QStringLiteral("11111")}, ForwardTimeoutMs);
            QVERIFY2(watch.status.problem.isEmpty(), qPrintable(watch.status.problem));
        }
        const QString reader = QStringLiteral("lab_reader");
        const QString lab = QStringLiteral("selfdischarge");
        QVERIFY2(fresh.runAs(reader, QStringLiteral("SELECT count(*) FROM measurements, station_status, events"), lab),
            qPrintable(fresh.error()));
        QVERIFY2(fresh.runAs(reader, QStringLiteral("LISTEN station_lab"), lab), qPrintable(fresh.error()));
        for (const QString &forbidden :
            {QStringLiteral("INSERT INTO events (id, station_id, at, kind, text)"
                            " SELECT gen_random_uuid(), id, now(), 'journal', 'x' FROM stations"),
                QStringLiteral("UPDATE station_status SET backlog = 0"), QStringLiteral("DELETE FROM measurements"),
                QStringLiteral("SET default_transaction_read_only = off; CREATE TABLE mine (x int)"),
                QStringLiteral("SET default_transaction_read_only = off; CREATE TEMP TABLE mine (x int)"),
                QStringLiteral("CREATE ROLE other")}) {
            QVERIFY2(!fresh.runAs(reader, forbidden, lab), qPrintable(forbidden));
        }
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
                 QStringLiteral("DROP TABLE measurements"), QStringLiteral("DELETE FROM schema_version"),
                 QStringLiteral("DELETE FROM events"), QStringLiteral("UPDATE events SET text = ''"),
                 QStringLiteral("DELETE FROM test_figures"), QStringLiteral("DELETE FROM station_status")}) {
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
