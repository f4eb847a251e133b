// Figures of the store of tests and measurements: what the session pays per call
// (it only queues), how fast the archive takes a burst, a backlog of 520
// measurements sent to PostgreSQL when it returns, the lab's listing over many
// tests of many measurements each (from the summary and the figures kept per test),
// how long a close waits with the database stuck or a long results file being taken
// in, and what a station's status rows cost it.
//   bench_store                 full figures (1,000 tests of 10,000 measurements: a few minutes)
//   bench_store --smoke         a short run; PostgreSQL only where a server starts here
//   bench_store --tests N --per-test M --part calls|backlog|listing|close|status
#include "store/postgres_fixture.h"

#include "store/StationStore.h"
#include "store/StoreReader.h"
#include "store/StoredTestExport.h"

#include "report/StoreListing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Options {
    bool smoke = false;
    int tests = 1000;
    int perTest = 10000;
    int calls = 100000;
    int backlogRuns = 5;
    int closeLines = 1000000;
    int statusSeconds = 60;
    QString part; // calls, backlog, listing, close, status; empty: all
    // A name other than the three matches no part, so main then prints its heading and returns.
    bool runs(const char *name) const { return part.isEmpty() || part == QLatin1String(name); }
};

// Takes the values by copy, so sorting leaves the caller's order alone. The index is p times the
// count, cut down to a whole number and capped at the last element: five values with p = 0.5 give
// 2.5, so index 2, the middle one; p = 0.0 gives the smallest and p = 1.0 the largest.
double percentile(std::vector<double> values, double p)
{
    // With no values, size() - 1 below would wrap round to a huge index.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Each call draws a new station id. Code that needs the same station and archive in several stores
// must copy one StoreSettings, as backlogForwarded does, and the directory must outlive the stores
// made from it.
StoreSettings settingsIn(const QString &directory, const QString &url = QString())
{
    StoreSettings settings;
    settings.archivePath = QDir(directory).filePath(QStringLiteral("archive.sqlite"));
    settings.databaseUrl = url;
    settings.station.id = QUuid::createUuid();
    settings.station.name = QStringLiteral("Стенд 1");
    return settings;
}

TestStart sampleStart()
{
    TestStart start;
    start.objectName = QStringLiteral("АКБ №117");
    start.taskText = QStringLiteral("Саморазряд до 10,5В или 30сут");
    start.resultsFilePath = QStringLiteral("117.txt");
    start.startedUtc = QDateTime::currentDateTimeUtc();
    return start;
}

MeasurementRecord sampleMeasurement(int index)
{
    MeasurementRecord record;
    // Numbers run from 1 to 65535 and then start again: index 65534 gives 65535 and index 65535
    // gives 1. The elapsed days below keep growing, so two measurements that share a number still
    // differ in time.
    record.recordNumber = quint16(index % 65535 + 1);
    record.days = (long double)(index)*468750.0L / TicksPerDay;
    record.volts = 12.8 - 0.00001 * index;
    record.receivedUtc = QDateTime::currentDateTimeUtc();
    return record;
}

// Polls the condition between short rounds of event handling, so events queued for this thread
// still get delivered. The condition is tested before the clock, so one that already holds returns
// true at once; a slow condition can overrun the timeout, which is looked at only between calls.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The pause keeps the poll from taking a whole core from the work being timed; it also
        // makes a measured end late by up to about one round.
        QThread::usleep(200);
    }
    return true;
}

// Counts through a connection of its own, so it sees only what the store has committed to the
// file. Any failure gives -1, which differs from an empty table's 0 and lets a polling caller
// simply try again.
qint64 archiveCount(const QString &path)
{
    const QString name = QStringLiteral("bench-count");
    qint64 count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The busy timeout makes a read that meets a writer's lock wait up to 5 seconds instead of
        // failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT count(*) FROM measurements")) && query.next())
            count = query.value(0).toLongLong();
    }
    // Qt requires every QSqlDatabase and QSqlQuery on a connection to be gone before it is
    // removed, hence the inner block above.
    QSqlDatabase::removeDatabase(name);
    return count;
}

// (a) The session's call: a lock and an append, whatever the disk and the network do.
void sessionCallCost(const Options &options, const QString &label, const StoreSettings &settings, bool print = true)
{
    QTemporaryDir directory;
    StationStore store(settings);
    store.testStarted(sampleStart());
    std::vector<double> perCall;
    perCall.reserve(size_t(options.calls));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < options.calls; ++i) {
        const MeasurementRecord record = sampleMeasurement(i);
        QElapsedTimer call;
        call.start();
        store.measurementTaken(record);
        perCall.push_back(double(call.nsecsElapsed()));
    }
    const double callsMs = double(total.nsecsElapsed()) / 1e6;
    // The station's other calls, as often: its figures after each measurement, its status.
    std::vector<double> figuresCalls;
    std::vector<double> statusCalls;
    figuresCalls.reserve(size_t(options.calls));
    statusCalls.reserve(size_t(options.calls));
    TestFigures figures;
    StationStatus status;
    for (int i = 0; i < options.calls; ++i) {
        figures.rate = 1.0 + i * 1e-6;
        QElapsedTimer call;
        call.start();
        store.figuresComputed(figures);
        figuresCalls.push_back(double(call.nsecsElapsed()));
        status.alarmsWaiting = i % 2;
        call.restart();
        store.reportStatus(status);
        statusCalls.push_back(double(call.nsecsElapsed()));
    }
    QString archived = QStringLiteral("store off");
    if (settings.storeOn()) {
        const bool all = waitFor([&] { return archiveCount(settings.archivePath) == options.calls; }, 600000);
        const double allMs = double(total.nsecsElapsed()) / 1e6;
        archived = all ? QStringLiteral("all %1 in the archive after %2 ms (%3 a second)")
                             .arg(options.calls)
                             .arg(allMs, 0, 'f', 0)
                             .arg(double(options.calls) / allMs * 1000.0, 0, 'f', 0)
                       : QStringLiteral("the archive did not take them all");
    }
    if (!print)
        return;
    std::printf("call, %-28s median %5.0f ns, p99 %6.0f ns, max %7.1f us  (%d calls in %.1f ms; %s)\n",
        qPrintable(label), percentile(perCall, 0.5), percentile(perCall, 0.99), percentile(perCall, 1.0) / 1000.0,
        options.calls, callsMs, qPrintable(archived));
    std::printf("     %-28s figures: median %5.0f ns, p99 %6.0f ns; status (changing each call): median %5.0f ns,"
                " p99 %6.0f ns\n",
        "", percentile(figuresCalls, 0.5), percentile(figuresCalls, 0.99), percentile(statusCalls, 0.5),
        percentile(statusCalls, 0.99));
}

// (b) A backlog of 520 measurements (the instrument's whole record memory) waiting in
// the archive goes to PostgreSQL once it is reachable: from the store's start to
// the last one in.
void backlogForwarded(const Options &options, pgtest::TemporaryPostgres &server, const QString &owner)
{
    constexpr int Backlog = 520;
    std::vector<double> runs;
    for (int run = 0; run < options.backlogRuns; ++run) {
        // A new database and a new directory for each run, so the final count starts from zero.
        const QString database = QStringLiteral("backlog_%1").arg(run);
        server.createDatabase(database, owner);
        const QString url = server.url(owner, database);
        QTemporaryDir directory;
        StoreSettings settings = settingsIn(directory.path(), url);
        { // The schema made beforehand, as a returning server has it.
            StationStore store(settings);
            waitFor([&] { return store.status().database == StoreStatus::Database::Connected; }, 60000);
        }
        // A copy keeps the station id and the archive path, so the measurements queued here are
        // the ones the last store finds. Only the address changes, to a local port where no server
        // is expected to answer.
        StoreSettings away = settings;
        away.databaseUrl = QStringLiteral("postgresql://%1@127.0.0.1:1/%2").arg(owner, database);
        {
            StationStore store(away);
            store.testStarted(sampleStart());
            for (int i = 0; i < Backlog; ++i)
                store.measurementTaken(sampleMeasurement(i));
        }
        // The archive's marks belong to the address it last fed, so this store sends all 520.
        QElapsedTimer timer;
        // Started before the store is built, so opening the archive and connecting are part of the
        // figure.
        timer.start();
        StationStore store(settings);
        // Nothing waiting is not enough by itself: the connection must be up as well, so a zero
        // seen earlier does not end the wait.
        const bool done = waitFor(
            [&] { return store.status().database == StoreStatus::Database::Connected && store.status().waiting == 0; },
            120000);
        // Taken before the check below, whose query would otherwise add to the figure.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const auto rows = server.rows(QStringLiteral("SELECT count(*) FROM measurements"), database);
        // The rows are counted in the server itself, independently of the store's own status. One
        // failed run ends this part without a median, even if earlier runs succeeded.
        if (!done || !rows || rows->value(0).toInt() != Backlog) {
            std::printf(
                "backlog of %d: not forwarded (%s)\n", Backlog, qPrintable(rows ? rows->join(u' ') : server.error()));
            return;
        }
        runs.push_back(ms);
    }
    std::printf("backlog of %d to PostgreSQL  median %6.1f ms, best %6.1f ms  (%zu runs; connect and send)\n", Backlog,
        percentile(runs, 0.5), percentile(runs, 0.0), runs.size());
}

void timeListing(
    const QString &label, const QString &location, const Options &options, const std::function<bool()> &removeFigures)
{
    StoreReader reader(location);
    QString error;
    if (!reader.open(&error)) {
        std::printf("%s: %s\n", qPrintable(label), qPrintable(error));
        return;
    }
    std::vector<double> all;
    std::vector<double> filtered;
    qsizetype listed = 0;
    qsizetype matched = 0;
    QUuid some;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto tests = reader.listTests({}, &error);
        all.push_back(double(timer.nsecsElapsed()) / 1e6);
        listed = tests ? tests->size() : -1;
        if (tests && !tests->isEmpty())
            some = tests->at(tests->size() / 2).id;
        TestListFilter filter;
        filter.objectContains = QStringLiteral("элемент 12");
        filter.since = QDate(2026, 1, 3);
        timer.restart();
        const auto found = reader.listTests(filter, &error);
        filtered.push_back(double(timer.nsecsElapsed()) / 1e6);
        matched = found ? found->size() : -1;
    }
    QElapsedTimer timer;
    timer.start();
    const auto test = reader.readTest(some, &error);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const ResultsDocument document = test ? resultsDocument(*test) : ResultsDocument{};
    const double documentMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("listing, %-10s %d x %d   all %lld tests: median %7.1f ms; --object --since (%lld): %7.1f ms;"
                " one test read back: %.1f ms (+%.1f ms to a document of %lld)\n",
        qPrintable(label), options.tests, options.perTest, qlonglong(listed), percentile(all, 0.5), qlonglong(matched),
        percentile(filtered, 0.5), readMs, documentMs, qlonglong(document.measurements.size()));

    // station-report --list: the rate and the verdict of every test, from the figures its
    // station stored, then (with them removed, as for tests stored before stations kept
    // figures) from its measurements.
    const FigureSource figures = analysisFigureSource(AnalysisSettings{}, QLocale());
    for (const bool stored : {true, false}) {
        if (!stored && !removeFigures())
            break;
        std::vector<double> runs;
        qsizetype count = -1;
        for (int run = 0; run < (stored ? 5 : 1); ++run) {
            timer.restart();
            const auto withFigures = reader.listTests({}, &error, figures);
            runs.push_back(double(timer.nsecsElapsed()) / 1e6);
            count = withFigures ? withFigures->size() : -1;
        }
        std::printf("listing, %-10s with the rate and the verdict of each (station-report --list), %s: %.0f ms"
                    " for %lld tests\n",
            qPrintable(label), stored ? "from the stored figures" : "counted from the measurements",
            percentile(runs, 0.5), qlonglong(count));
    }
}

// (c) PostgreSQL: tests and measurements made in the database itself (through the
// summary trigger, as forwarded ones are), then listed.
void listingPostgres(const Options &options, pgtest::TemporaryPostgres &server, const QString &owner)
{
    const QString database = QStringLiteral("listing");
    server.createDatabase(database, owner);
    QTemporaryDir directory;
    { // The schema, by a station.
        StationStore store(settingsIn(directory.path(), server.url(owner, database)));
        waitFor([&] { return store.status().database == StoreStatus::Database::Connected; }, 60000);
    }
    QElapsedTimer timer;
    timer.start();
    bool ok =
        server.run(
            QStringLiteral("INSERT INTO stations SELECT gen_random_uuid(), 'Стенд ' || s FROM generate_series(2, 5) s"),
            database) &&
        server.run(
            QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                           " SELECT gen_random_uuid(), (SELECT id FROM stations ORDER BY id OFFSET i %% 4 LIMIT 1),"
                           " 'Элемент ' || i, 'Саморазряд до 10,5В или 30сут', 'f' || i || '.txt',"
                           " timestamptz '2026-01-01 00:00Z' + i * interval '1 hour'"
                           " FROM generate_series(1, %1) i")
                .arg(options.tests)
                .replace(QStringLiteral("%%"), QStringLiteral("%")),
            database);
    const int chunk = std::max(1, 500000 / options.perTest);
    for (int first = 0; ok && first < options.tests; first += chunk) {
        const QString sql = QStringLiteral(
            "INSERT INTO measurements (test_id, instrument_ticks, record_number, days, volts, received_at, measured_at)"
            " SELECT t.id, n * 468750::bigint, n %1 65535 + 1, n * 468750.0 / 675000000.0, 12.8 - n * 0.00001,"
            " t.started_at + n * interval '1 minute', t.started_at + n * interval '1 minute'"
            " FROM (SELECT id, started_at FROM tests ORDER BY started_at LIMIT %2 OFFSET %3) t,"
            " generate_series(0, %4) n")
                                .arg(QStringLiteral("%"))
                                .arg(chunk)
                                .arg(first)
                                .arg(options.perTest - 1);
        ok = server.run(sql, database);
    }
    // The figures each station keeps of its tests.
    ok = ok &&
        server.run(QStringLiteral("INSERT INTO test_figures SELECT id, 2, 5, 1.5, 1.25, 1.75, 'pass', true, 3.0, now()"
                                  " FROM tests"),
            database);
    ok = ok && server.run(QStringLiteral("VACUUM ANALYZE"), database);
    if (!ok) {
        std::printf("listing, PostgreSQL: not populated (%s)\n", qPrintable(server.error()));
        return;
    }
    std::printf("(PostgreSQL populated with %d x %d in %.0f s)\n", options.tests, options.perTest,
        double(timer.elapsed()) / 1000.0);
    timeListing(QStringLiteral("PostgreSQL"), server.url(owner, database), options,
        [&] { return server.run(QStringLiteral("DELETE FROM test_figures"), database); });
    if (!options.smoke) {
        // What the listing would cost without the summary kept per test.
        timer.restart();
        server.run(QStringLiteral("SELECT test_id, count(*), min(instrument_ticks), max(instrument_ticks)"
                                  " FROM measurements GROUP BY test_id"),
            database);
        std::printf("(the same counted from the measurements instead: %.0f ms)\n", double(timer.elapsed()));
    }
}

// (c) The archive of one station holding as many.
void listingArchive(const Options &options)
{
    QTemporaryDir directory;
    const StoreSettings settings = settingsIn(directory.path());
    {
        StationStore store(settings);
    }
    QElapsedTimer timer;
    timer.start();
    const QString name = QStringLiteral("bench-populate");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(settings.archivePath);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        query.exec(QStringLiteral("BEGIN"));
        QSqlQuery test(db);
        test.prepare(
            QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                           " VALUES (?, ?, ?, 'Саморазряд до 10,5В или 30сут', ?, ?)"));
        QSqlQuery measurements(db);
        measurements.prepare(QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?)"
            " INSERT INTO measurements (test_id, instrument_ticks, record_number, days, volts, received_at,"
            " measured_at) SELECT ?, k * 468750, k % 65535 + 1, k * 468750 / 675000000.0, 12.8 - k * 0.00001, ?, ?"
            " FROM n"));
        for (int i = 1; i <= options.tests; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QDateTime started = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(3600LL * i);
            test.addBindValue(id);
            test.addBindValue(settings.station.id.toString(QUuid::WithoutBraces));
            test.addBindValue(QStringLiteral("Элемент %1").arg(i));
            test.addBindValue(QStringLiteral("f%1.txt").arg(i));
            test.addBindValue(started.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
            test.exec();
            measurements.addBindValue(options.perTest - 1);
            measurements.addBindValue(id);
            measurements.addBindValue(started.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
            measurements.addBindValue(started.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
            measurements.exec();
        }
        query.exec(QStringLiteral("INSERT INTO test_figures SELECT id, 2, 5, 1.5, 1.25, 1.75, 'pass', 1, 3.0,"
                                  " '2026-06-01T00:00:00.000Z', local_id FROM tests"));
        query.exec(QStringLiteral("COMMIT"));
        query.exec(QStringLiteral("ANALYZE"));
    }
    QSqlDatabase::removeDatabase(name);
    std::printf("(archive populated with %d x %d in %.0f s)\n", options.tests, options.perTest,
        double(timer.elapsed()) / 1000.0);
    timeListing(QStringLiteral("archive"), settings.archivePath, options, [&] {
        const QString name = QStringLiteral("bench-figures");
        bool removed = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(settings.archivePath);
            removed = db.open() && QSqlQuery(db).exec(QStringLiteral("DELETE FROM test_figures"));
        }
        QSqlDatabase::removeDatabase(name);
        return removed;
    });
}

// A server that takes connections and never answers.
class SilentServer {
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 16) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

double closeMs(std::unique_ptr<StationStore> &store)
{
    QElapsedTimer timer;
    timer.start();
    store.reset();
    return double(timer.nsecsElapsed()) / 1e6;
}

// (d) How long a close waits: a database that never answers, a table locked by another
// session, and a first start taking in a long results file.
void closeTimes(const Options &options, pgtest::TemporaryPostgres *server, const QString &owner)
{
    {
        SilentServer silent;
        QTemporaryDir directory;
        auto store = std::make_unique<StationStore>(settingsIn(directory.path(),
            QStringLiteral("postgresql://%1@127.0.0.1:%2/lab?connect_timeout=60").arg(owner).arg(silent.port())));
        store->testStarted(sampleStart());
        store->measurementTaken(sampleMeasurement(0));
        QThread::msleep(500);
        std::printf("close, a server that never answers:       %6.0f ms\n", closeMs(store));
    }
    if (server) {
        const QString database = QStringLiteral("close_locked");
        server->createDatabase(database, owner);
        QTemporaryDir directory;
        auto store = std::make_unique<StationStore>(settingsIn(directory.path(), server->url(owner, database)));
        store->testStarted(sampleStart());
        store->measurementTaken(sampleMeasurement(0));
        waitFor([&] { return store->status().database == StoreStatus::Database::Connected; }, 60000);
        const auto lock = server->startSession(
            QStringLiteral("BEGIN; LOCK TABLE measurements IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(60); COMMIT"),
            database);
        QThread::msleep(1000);
        store->measurementTaken(sampleMeasurement(1));
        const bool waiting = waitFor(
            [&] {
                const auto rows = server->rows(
                    QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"), database);
                return rows && rows->value(0).toInt() > 0;
            },
            30000);
        std::printf("close, a table locked by another session: %6.0f ms%s\n", closeMs(store),
            waiting ? "" : " (the statement was not seen waiting)");
        server->run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                   " WHERE query LIKE '%pg_sleep(60)%' AND pid <> pg_backend_pid()"),
            database);
        lock->waitForFinished(10000);
    }
    {
        QTemporaryDir directory;
        const StoreSettings settings = settingsIn(directory.path());
        QList<Measurement> logged;
        logged.reserve(options.closeLines);
        for (int i = 0; i < options.closeLines; ++i) {
            const MeasurementRecord record = sampleMeasurement(i);
            logged.append({double(record.days), record.volts});
        }
        auto store = std::make_unique<StationStore>(settings);
        store->resumed(sampleStart(), logged);
        store->measurementTaken(sampleMeasurement(options.closeLines));
        QThread::msleep(300);
        const double ms = closeMs(store);
        std::printf("close, a first start taking in %d lines:  %6.0f ms (%lld taken in; the next start goes on)\n",
            options.closeLines, ms, qlonglong(archiveCount(settings.archivePath)));
    }
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// (e) What the status rows cost a station: a store fed as a station at 10 frames a
// second feeds it (a status call each frame, a change every few seconds, a heartbeat),
// against the same without status calls.
void statusCost(const Options &options, pgtest::TemporaryPostgres *server, const QString &owner)
{
    const auto run = [&](bool withStatus, const QString &url) {
        QTemporaryDir directory;
        StationStore store(settingsIn(directory.path(), url));
        store.testStarted(sampleStart());
        waitFor([&] { return url.isEmpty() || store.status().database == StoreStatus::Database::Connected; }, 60000);
        const double before = processorSeconds();
        QElapsedTimer wall;
        wall.start();
        StationStatus status;
        status.link = LinkState::Live;
        status.testRunning = true;
        for (int frame = 0; wall.elapsed() < options.statusSeconds * 1000; ++frame) {
            status.lastFrameUtc = QDateTime::currentDateTimeUtc();
            if (frame % 50 == 0) // an alarm comes or goes every 5 s
                status.alarmsWaiting = (status.alarmsWaiting + 1) % 2;
            if (withStatus)
                store.reportStatus(status);
            QCoreApplication::processEvents();
            QThread::msleep(100);
        }
        return (processorSeconds() - before) / (double(wall.elapsed()) / 1000.0) * 100.0;
    };
    QString url;
    if (server) {
        const QString database = QStringLiteral("status_cost");
        server->createDatabase(database, owner);
        url = server->url(owner, database);
    }
    const double without = run(false, url);
    const double with = run(true, url);
    std::printf("status rows, %d s at 10 frames a second%s: %.3f %% of a core with them, %.3f %% without;"
                " they add %.3f %%\n",
        options.statusSeconds, server ? " (archive and PostgreSQL)" : " (archive)", with, without, with - without);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Options options;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--smoke")) {
            options.smoke = true;
            options.tests = 20;
            options.perTest = 500;
            options.calls = 2000;
            options.backlogRuns = 1;
            options.closeLines = 20000;
            options.statusSeconds = 2;
        } else if (arguments[i] == QStringLiteral("--tests") && i + 1 < arguments.size()) {
            options.tests = arguments[++i].toInt();
        } else if (arguments[i] == QStringLiteral("--per-test") && i + 1 < arguments.size()) {
            options.perTest = arguments[++i].toInt();
        } else if (arguments[i] == QStringLiteral("--part") && i + 1 < arguments.size()) {
            options.part = arguments[++i];
        }
    }
    std::printf("bench_store%s\n", options.smoke ? " --smoke" : "");

    if (options.runs("calls")) {
        { // The first run in a process pays for loading the driver and warming the allocator.
            QTemporaryDir warm;
            sessionCallCost(options, {}, settingsIn(warm.path()), false);
        }
        QTemporaryDir directory;
        StoreSettings off = settingsIn(directory.path());
        off.keepArchive = false;
        sessionCallCost(options, QStringLiteral("store off:"), off);
        QTemporaryDir archive;
        sessionCallCost(options, QStringLiteral("archive:"), settingsIn(archive.path()));
        QTemporaryDir away;
        sessionCallCost(options, QStringLiteral("archive, database away:"),
            settingsIn(away.path(), QStringLiteral("postgresql://nobody@127.0.0.1:1/none")));
    }
    if (!options.runs("backlog") && !options.runs("listing") && !options.runs("close") && !options.runs("status"))
        return 0;

    const QString unavailable = pgtest::TemporaryPostgres::unavailableReason();
    pgtest::TemporaryPostgres server;
    const QString owner = QStringLiteral("lab_owner");
    if (!unavailable.isEmpty()) {
        std::printf("PostgreSQL figures left out: %s\n", qPrintable(unavailable));
    } else if (!server.start() || !server.createRole(owner, QStringLiteral("bench-password"))) {
        std::printf("PostgreSQL figures left out: %s\n", qPrintable(server.error()));
    } else {
        server.usePassFile();
        if (options.runs("backlog"))
            backlogForwarded(options, server, owner);
        if (options.runs("listing"))
            listingPostgres(options, server, owner);
    }
    pgtest::TemporaryPostgres *running = server.running() ? &server : nullptr;
    if (options.runs("close"))
        closeTimes(options, running, owner);
    if (options.runs("status"))
        statusCost(options, running, owner);
    if (options.runs("listing"))
        listingArchive(options);
    return 0;
}
