/*
 * Moves rows from the SQLite archive to PostgreSQL in batches that are read, sent and then marked
 * as sent. run() sleeps until archiveChanged is set or a retry falls due, opens the archive before
 * the database, and hands over to forward(). The server commits before the marks do, so a failure
 * between the two repeats a batch instead of losing it. lost() for the server and archiveProblem()
 * for the file share one backoff and one retry time, which run() reads to choose its next step.
 */
#include "Forwarder.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 30000;
// Limits tests and, separately, ends in a batch; readBatch() also compares with it to tell whether
// tests may have been left out.
constexpr int TestBatch = 100;
constexpr int MeasurementBatch = 500;

} // namespace

// One round trip's worth of rows. localId is the archive's own row number and serves only to move
// the marks; values go to the server in the order of the INSERT's columns, so the SELECT in
// readBatch() and the INSERT in sendBatch() must change together.
struct Forwarder::Batch {
    struct Test {
        qint64 localId = 0;
        QVariantList values; // id, station_id, object_name, task_text, results_file, started_at
    };
    struct Measurement {
        qint64 localId = 0;
        QVariantList values; // test_id, instrument_ticks, record_number, days, volts, received_at
    };
    // Ends carry no local number: a test can end long after its row was sent, so each is marked by
    // its own end_forwarded flag instead of a running mark.
    struct End {
        QString id;
        QDateTime endedUtc;
        QString reason;
    };
    QList<Test> tests;
    QList<Measurement> measurements;
    QList<End> ends;

    bool empty() const { return tests.isEmpty() && measurements.isEmpty() && ends.isEmpty(); }
};

Forwarder::Forwarder(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter)
    : m_settings(settings), m_queue(queue), m_reporter(reporter)
{
}

// Asked between batches, so that a long backlog delays shutdown by one batch at most.
bool Forwarder::stopping()
{
    QMutexLocker lock(&m_queue.mutex);
    return m_queue.stopping;
}

void Forwarder::run()
{
    QString error;
    const auto target = parsePostgresUrl(m_settings.databaseUrl, &error);
    // A URL that cannot be used will not improve by waiting: the thread reports it and ends, with
    // the archive left untouched.
    if (!target) {
        m_state = StoreStatus::Database::Refused;
        m_problem = error;
        m_reporter.reportEvent(QStringLiteral("База данных не используется: %1").arg(error));
        report();
        return;
    }
    // Must be set before openArchive(), which compares the marks' owner with this target.
    m_target = *target;
    report();

    bool archiveOpen = false;
    for (;;) {
        bool changed = false;
        {
            // The lock covers only the wait and the flags; disk and network work below runs
            // without it, so the queue's other users are not held up.
            QMutexLocker lock(&m_queue.mutex);
            for (;;) {
                if (m_queue.stopping)
                    return;
                const bool refused = m_state == StoreStatus::Database::Refused;
                // Tells whether a timed attempt is owed. Before the archive is open that needs
                // archiveReady; afterwards it is a missing connection or a failed local round. A
                // refused database earns no timed reconnection, so the thread then sleeps until
                // archiveChanged.
                const bool pending =
                    archiveOpen ? (!m_database.isOpen() && !refused) || m_retryPending : m_queue.archiveReady;
                if (m_queue.archiveChanged || (pending && m_retryAt.hasExpired()))
                    break;
                m_queue.forwarderWake.wait(
                    &m_queue.mutex, pending ? m_retryAt : QDeadlineTimer(QDeadlineTimer::Forever));
            }
            // Cleared before the archive is read: a change signalled during the round sets the
            // flag again and gets a round of its own.
            changed = m_queue.archiveChanged;
            m_queue.archiveChanged = false;
        }
        if (!archiveOpen) {
            // archiveChanged can end the wait early; the backoff still holds. The change is not
            // lost, as a successful opening counts as one.
            if (!m_retryAt.hasExpired())
                continue;
            archiveOpen = openArchive();
            if (!archiveOpen)
                continue;
            // Rows left from an earlier run wait without any signal, so the first round must not
            // depend on archiveChanged.
            changed = true;
        }
        if (!m_database.isOpen() && m_state != StoreStatus::Database::Refused && m_retryAt.hasExpired()) {
            connectDatabase();
            changed = true;
        }
        // New rows alone do not start a round while a local retry is pending. With 8 seconds of
        // backoff left, a change only refreshes the report, and the round runs once the time is
        // up.
        const bool roundDue = changed || (m_retryPending && m_retryAt.hasExpired());
        if (m_database.isOpen() && roundDue && (!m_retryPending || m_retryAt.hasExpired()))
            forward();
        report();
    }
}

bool Forwarder::openArchive()
{
    QString error;
    if (!m_archive.openArchive(m_settings.archivePath, false, &error)) {
        archiveProblem(error);
        return false;
    }
    // The marks belong to one database; pointed at another, the station sends it everything.
    const QString key = m_target.displayName();
    QSqlQuery query(m_archive.db());
    if (!query.exec(QStringLiteral("SELECT target, tests_through, measurements_through FROM forwarding"))) {
        archiveProblem(sqlErrorText(query.lastError()));
        query = QSqlQuery();
        m_archive.close();
        return false;
    }
    // The key holds user, host, port and database but no options, so changing sslmode keeps the
    // marks. A missing row is treated like another target's.
    if (query.next() && query.value(0).toString() == key) {
        m_testsThrough = query.value(1).toLongLong();
        m_measurementsThrough = query.value(2).toLongLong();
        return true;
    }
    m_testsThrough = 0;
    m_measurementsThrough = 0;
    // All in one transaction: zero marks with old end_forwarded flags would leave the new database
    // without the ends of tests already flagged. If a statement fails, the rollback keeps the
    // former row and the next attempt starts over.
    const QStringList restart = {
        QStringLiteral("BEGIN IMMEDIATE"),
        QStringLiteral("DELETE FROM forwarding"),
        QStringLiteral("INSERT INTO forwarding (target, tests_through, measurements_through) VALUES (?, 0, 0)"),
        QStringLiteral("UPDATE tests SET end_forwarded = 0 WHERE end_forwarded <> 0"),
        QStringLiteral("COMMIT"),
    };
    for (const QString &statement : restart) {
        query.prepare(statement);
        if (statement.contains(u'?'))
            query.addBindValue(key);
        if (!query.exec()) {
            archiveProblem(sqlErrorText(query.lastError()));
            query.exec(QStringLiteral("ROLLBACK"));
            // The query lets go of the connection before it is closed.
            query = QSqlQuery();
            m_archive.close();
            return false;
        }
    }
    return true;
}

void Forwarder::connectDatabase()
{
    QString error;
    if (!m_database.openPostgres(m_target, &error)) {
        lost(error);
        return;
    }
    // The tables must be in place before the stations are written. A newer schema is final for
    // this run, while a failed check is retried like an outage.
    const SchemaCheck schema = ensureSchema(m_database.db(), SqlDialect::Postgres);
    if (schema.outcome == SchemaCheck::Outcome::Newer) {
        m_database.close();
        m_state = StoreStatus::Database::Refused;
        m_problem = schema.error;
        m_reporter.reportEvent(
            QStringLiteral("База данных %1 не используется: %2").arg(m_target.displayName(), schema.error));
        return;
    }
    if (schema.outcome == SchemaCheck::Outcome::Failed) {
        lost(schema.error);
        return;
    }
    // Every station the archive knows (its id may have changed with a lost Station.ini).
    QSqlQuery local(m_archive.db());
    QSqlQuery remote(m_database.db());
    // Stations go first because tests refer to them by station_id. The WHERE leaves rows with an
    // unchanged name unwritten on each reconnection.
    remote.prepare(QStringLiteral("INSERT INTO stations (id, name) VALUES (?, ?)"
                                  " ON CONFLICT (id) DO UPDATE SET name = excluded.name"
                                  " WHERE stations.name <> excluded.name"));
    if (!local.exec(QStringLiteral("SELECT id, name FROM stations"))) {
        archiveProblem(sqlErrorText(local.lastError()));
        m_database.close();
        // Replaces the backoff archiveProblem() has just set with the longest wait, 30 seconds.
        m_retryAt = QDeadlineTimer(LastRetryMs);
        return;
    }
    while (local.next()) {
        remote.addBindValue(local.value(0));
        remote.addBindValue(local.value(1));
        if (!remote.exec()) {
            // The text is copied before the queries are released, and they are released before
            // lost() closes the connection.
            const QString problem = sqlErrorText(remote.lastError());
            local = QSqlQuery();
            remote = QSqlQuery();
            lost(problem);
            return;
        }
    }
    // A first connection without trouble has an empty m_problem and passes silently; only a
    // recovery is announced.
    if (m_state != StoreStatus::Database::Connected && !m_problem.isEmpty()) {
        m_reporter.reportEvent(QStringLiteral("Связь с базой данных %1 восстановлена").arg(m_target.displayName()));
    }
    m_state = StoreStatus::Database::Connected;
    m_problem.clear();
    m_backoffMs = 0;
}

// Sends batches until nothing waits. A failed step ends the round with the marks unmoved, so the
// same rows are read again: after reconnecting if sending failed, or after the retry time if the
// archive did.
void Forwarder::forward()
{
    m_retryPending = false;
    for (;;) {
        Batch batch;
        if (!readBatch(batch) || batch.empty())
            return;
        if (!sendBatch(batch))
            return;
        if (!markBatch(batch))
            return;
        report();
        if (stopping())
            return;
    }
}

bool Forwarder::readBatch(Batch &batch)
{
    // One snapshot: every measurement read has its test among those read or sent before.
    QSqlQuery query(m_archive.db());
    // The error is reported before ROLLBACK runs on the same query and overwrites it.
    const auto fail = [&] {
        archiveProblem(sqlErrorText(query.lastError()));
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail();
    query.prepare(QStringLiteral("SELECT local_id, id, station_id, object_name, task_text, results_file, started_at"
                                 " FROM tests WHERE local_id > ? ORDER BY local_id LIMIT %1")
                      .arg(TestBatch));
    query.addBindValue(m_testsThrough);
    if (!query.exec())
        return fail();
    while (query.next()) {
        Batch::Test test;
        test.localId = query.value(0).toLongLong();
        // The time is read back from the archive's form and written anew in PostgreSQL's.
        test.values = {query.value(1), query.value(2), query.value(3), query.value(4), query.value(5),
            utcToSql(utcFromSql(query.value(6)), SqlDialect::Postgres)};
        batch.tests.append(test);
    }
    // Takes in the tests just read, so a test that has already ended can travel with its end in
    // the same batch.
    const qint64 testsThrough = batch.tests.isEmpty() ? m_testsThrough : batch.tests.last().localId;
    // A full batch of tests may leave later ones out: their measurements wait for the next round.
    if (batch.tests.size() < TestBatch) {
        query.prepare(
            QStringLiteral("SELECT local_id, test_id, instrument_ticks, record_number, days, volts, received_at"
                           " FROM measurements WHERE local_id > ? ORDER BY local_id LIMIT %1")
                .arg(MeasurementBatch));
        query.addBindValue(m_measurementsThrough);
        if (!query.exec())
            return fail();
        while (query.next()) {
            Batch::Measurement measurement;
            measurement.localId = query.value(0).toLongLong();
            measurement.values = {query.value(1), query.value(2), query.value(3), query.value(4), query.value(5),
                utcToSql(utcFromSql(query.value(6)), SqlDialect::Postgres)};
            batch.measurements.append(measurement);
        }
    }
    // Limited to tests sent before or in this batch, since the server's UPDATE would match no row
    // for a later one and the end would still be marked as forwarded.
    query.prepare(QStringLiteral("SELECT id, ended_at, end_reason FROM tests"
                                 " WHERE ended_at IS NOT NULL AND end_forwarded = 0 AND local_id <= ?"
                                 " ORDER BY local_id LIMIT %1")
                      .arg(TestBatch));
    query.addBindValue(testsThrough);
    if (!query.exec())
        return fail();
    while (query.next())
        batch.ends.append({query.value(0).toString(), utcFromSql(query.value(1)), query.value(2).toString()});
    // Ends the snapshot before the send, so a slow server does not keep a read transaction open on
    // the archive.
    query.exec(QStringLiteral("COMMIT"));
    return true;
}

// Writes the batch in one server transaction, tests before the measurements and ends that name
// them. If the reply to COMMIT is lost, the batch may be stored already; sending it again then
// changes nothing.
bool Forwarder::sendBatch(const Batch &batch)
{
    QSqlQuery query(m_database.db());
    const auto fail = [&] {
        const QString problem = sqlErrorText(query.lastError());
        if (m_database.db().isOpen()) // not when the server went away
            query.exec(QStringLiteral("ROLLBACK"));
        query = QSqlQuery();
        lost(problem);
        return false;
    };
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail();
    if (!batch.tests.isEmpty()) {
        query.prepare(
            QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                           " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"));
        for (const Batch::Test &test : batch.tests) {
            for (const QVariant &value : test.values)
                query.addBindValue(value);
            if (!query.exec())
                return fail();
        }
    }
    if (!batch.measurements.isEmpty()) {
        // One statement for the whole batch: one round trip, one summary update per test.
        // Its values are written in by the driver's own quoting, as Qt's PostgreSQL driver
        // does for prepared statements too; Qt's placeholders cost time by the square of
        // their number.
        const QSqlDriver *driver = m_database.db().driver();
        QString sql = QStringLiteral(
            "INSERT INTO measurements (test_id, instrument_ticks, record_number, days, volts, received_at) VALUES ");
        // Only a size estimate to spare reallocations; longer rows still fit.
        sql.reserve(sql.size() + batch.measurements.size() * 160);
        QSqlField field;
        for (qsizetype i = 0; i < batch.measurements.size(); ++i) {
            sql += i == 0 ? QStringLiteral("(") : QStringLiteral(", (");
            const QVariantList &values = batch.measurements[i].values;
            for (qsizetype v = 0; v < values.size(); ++v) {
                // The driver quotes by the field's type, which differs from column to column, so
                // type and value are set together for each one.
                field.setMetaType(values[v].metaType());
                field.setValue(values[v]);
                if (v > 0)
                    sql += QStringLiteral(", ");
                sql += driver->formatValue(field);
            }
            sql += u')';
        }
        sql += QStringLiteral(" ON CONFLICT DO NOTHING");
        if (!query.exec(sql))
            return fail();
    }
    if (!batch.ends.isEmpty()) {
        // An end already stored stands: a repeated batch finds ended_at filled and leaves it.
        query.prepare(
            QStringLiteral("UPDATE tests SET ended_at = ?, end_reason = ? WHERE id = ? AND ended_at IS NULL"));
        for (const Batch::End &end : batch.ends) {
            query.addBindValue(utcToSql(end.endedUtc, SqlDialect::Postgres));
            query.addBindValue(end.reason);
            query.addBindValue(end.id);
            if (!query.exec())
                return fail();
        }
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail();
    return true;
}

// Call only after sendBatch() succeeded, since rows at or below the marks are not read again. An
// empty list keeps its old mark.
bool Forwarder::markBatch(const Batch &batch)
{
    const qint64 testsThrough = batch.tests.isEmpty() ? m_testsThrough : batch.tests.last().localId;
    const qint64 measurementsThrough =
        batch.measurements.isEmpty() ? m_measurementsThrough : batch.measurements.last().localId;
    QSqlQuery query(m_archive.db());
    const auto fail = [&] {
        archiveProblem(sqlErrorText(query.lastError()));
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Takes SQLite's write lock at once, so a clash with another writer shows here and not halfway
    // through.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail();
    query.prepare(QStringLiteral("UPDATE forwarding SET tests_through = ?, measurements_through = ?"));
    query.addBindValue(testsThrough);
    query.addBindValue(measurementsThrough);
    if (!query.exec())
        return fail();
    query.prepare(QStringLiteral("UPDATE tests SET end_forwarded = 1 WHERE id = ?"));
    for (const Batch::End &end : batch.ends) {
        query.addBindValue(end.id);
        if (!query.exec())
            return fail();
    }
    // Without an archive to keep, the file holds only what still waits.
    if (!m_settings.keepArchive && !batch.measurements.isEmpty()) {
        // Goes by the mark, not by the batch, so rows sent earlier while keepArchive was on are
        // removed too. The tests stay, as their ends may still have to be sent.
        query.prepare(QStringLiteral("DELETE FROM measurements WHERE local_id <= ?"));
        query.addBindValue(measurementsThrough);
        if (!query.exec())
            return fail();
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail();
    // Moved only after COMMIT, so memory and file agree when the transaction fails.
    m_testsThrough = testsThrough;
    m_measurementsThrough = measurementsThrough;
    m_archiveProblem.clear();
    return true;
}

// Waiting counts measurements alone, and is 0 while the archive is closed or the count fails. A
// database problem hides an archive problem.
void Forwarder::report()
{
    qint64 waiting = 0;
    if (m_archive.isOpen()) {
        QSqlQuery count(m_archive.db());
        count.prepare(QStringLiteral("SELECT count(*) FROM measurements WHERE local_id > ?"));
        count.addBindValue(m_measurementsThrough);
        if (count.exec() && count.next())
            waiting = count.value(0).toLongLong();
    }
    m_reporter.reportDatabase(m_state, waiting, m_problem.isEmpty() ? m_archiveProblem : m_problem);
}

void Forwarder::lost(const QString &problem)
{
    m_database.close();
    // Repeated attempts with the same error stay silent; a new error text or the loss of a live
    // connection is reported. The old m_state picks the wording, so it is changed only afterwards.
    if (problem != m_problem || m_state == StoreStatus::Database::Connected) {
        const QString name = m_target.displayName();
        m_reporter.reportEvent(m_state == StoreStatus::Database::Connected
                ? QStringLiteral("Связь с базой данных %1 потеряна: %2").arg(name, problem)
                : QStringLiteral("База данных %1 недоступна: %2").arg(name, problem));
    }
    m_state = StoreStatus::Database::Unreachable;
    m_problem = problem;
    // From 0 the waits run 1, 2, 4, 8 and 16 seconds, then 30, as 32 is cut to the limit. A
    // successful connection resets them.
    m_backoffMs = std::clamp(m_backoffMs * 2, FirstRetryMs, LastRetryMs);
    m_retryAt = QDeadlineTimer(m_backoffMs);
}

void Forwarder::archiveProblem(const QString &problem)
{
    // The writer reports the archive's troubles to the operator; here they only delay the next round.
    m_archiveProblem = problem;
    // Makes run() start a round when the time comes even if no new rows arrive.
    m_retryPending = true;
    m_backoffMs = std::clamp(m_backoffMs * 2, FirstRetryMs, LastRetryMs);
    m_retryAt = QDeadlineTimer(m_backoffMs);
}
