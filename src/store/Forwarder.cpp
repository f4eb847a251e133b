#include "Forwarder.h"

#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 30000;
constexpr int TestBatch = 100;
constexpr int MeasurementBatch = 500;
constexpr int FiguresBatch = 100;
constexpr int EventBatch = 500;

// A value of the archive as a statement's parameter: text, NULL as a null string.
QString parameter(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

QStringList parameters(const QSqlQuery &query, int from, int count)
{
    QStringList values;
    values.reserve(count);
    for (int i = from; i < from + count; ++i)
        values.append(parameter(query.value(i)));
    return values;
}

// "($1, $2, $3), ($4, $5, $6)" for `rows` rows of `columns` values.
QString placeholders(qsizetype rows, int columns)
{
    QString text;
    text.reserve(rows * columns * 6);
    int number = 0;
    for (qsizetype row = 0; row < rows; ++row) {
        text += row == 0 ? QStringLiteral("(") : QStringLiteral(", (");
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += QStringLiteral(", ");
            text += u'$' + QString::number(++number);
        }
        text += u')';
    }
    return text;
}

} // namespace

struct Forwarder::Batch {
    struct Row {
        qint64 mark = 0; // the row's number or revision in the archive
        QStringList values;
    };
    QList<Row> tests; // id, station_id, object_name, task_text, results_file, started_at
    QList<Row> measurements; // test_id, segment, instrument_ticks, record_number, days, volts, received_at, measured_at
    QList<Row> ends; // ended_at, end_reason, id
    QList<Row> figures; // test_id, pass_limit … computed_at
    QList<Row> statuses; // station_id, program_version … backlog, updated_at
    QList<Row> events; // id, station_id, number, test_id, at, kind, alarm, text
    // The marks once this batch is in.
    qint64 testsThrough = 0;
    qint64 measurementsThrough = 0;
    qint64 figuresThrough = 0;
    qint64 statusThrough = 0;
    qint64 eventsThrough = 0;

    bool rows() const
    {
        return !tests.isEmpty() || !measurements.isEmpty() || !ends.isEmpty() || !figures.isEmpty() ||
            !statuses.isEmpty() || !events.isEmpty();
    }
};

Forwarder::Forwarder(const StoreSettings &settings, StoreQueue &queue, StoreReporter &reporter)
    : m_settings(settings), m_queue(queue), m_reporter(reporter), m_database([this] { return stopping(); })
{
}

int Forwarder::reconnectDelayMs(int failures, double spread)
{
    const int doublings = std::clamp(failures - 1, 0, 5);
    const int longest = std::min(LastRetryMs, FirstRetryMs << doublings);
    return longest - int(std::clamp(spread, 0.0, 1.0) * longest / 2);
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
    if (!target) {
        m_state = StoreStatus::Database::Refused;
        m_problem = error;
        m_reporter.reportEvent(QStringLiteral("База данных не используется: %1").arg(error));
        report();
        return;
    }
    m_target = *target;
    report();

    bool archiveOpen = false;
    for (;;) {
        bool changed = false;
        {
            QMutexLocker lock(&m_queue.mutex);
            for (;;) {
                if (m_queue.stopping)
                    return;
                const bool refused = m_state == StoreStatus::Database::Refused;
                const bool pending =
                    archiveOpen ? (!m_database.isOpen() && !refused) || m_retryPending : m_queue.archiveReady;
                if (m_queue.archiveChanged || (pending && m_retryAt.hasExpired()))
                    break;
                m_queue.forwarderWake.wait(
                    &m_queue.mutex, pending ? m_retryAt : QDeadlineTimer(QDeadlineTimer::Forever));
            }
            changed = m_queue.archiveChanged;
            m_queue.archiveChanged = false;
        }
        if (!archiveOpen) {
            if (!m_retryAt.hasExpired())
                continue;
            archiveOpen = openArchive();
            if (!archiveOpen)
                continue;
            changed = true;
        }
        if (!m_database.isOpen() && m_state != StoreStatus::Database::Refused && m_retryAt.hasExpired()) {
            connectDatabase();
            changed = true;
        }
        const bool roundDue = changed || (m_retryPending && m_retryAt.hasExpired());
        if (m_database.isOpen() && roundDue && (!m_retryPending || m_retryAt.hasExpired()))
            forward();
        if (stopping())
            return;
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
    const auto fail = [&] {
        archiveProblem(sqlErrorText(query.lastError()));
        query.exec(QStringLiteral("ROLLBACK"));
        query = QSqlQuery();
        m_archive.close();
        return false;
    };
    if (!query.exec(QStringLiteral("SELECT target, tests_through, measurements_through, figures_through,"
                                   " status_through, events_through FROM forwarding")))
        return fail();
    if (query.next() && query.value(0).toString() == key) {
        m_testsThrough = query.value(1).toLongLong();
        m_measurementsThrough = query.value(2).toLongLong();
        m_figuresThrough = query.value(3).toLongLong();
        m_statusThrough = query.value(4).toLongLong();
        m_eventsThrough = query.value(5).toLongLong();
    } else {
        m_testsThrough = m_measurementsThrough = m_figuresThrough = m_statusThrough = m_eventsThrough = 0;
        const QStringList restart = {
            QStringLiteral("BEGIN IMMEDIATE"),
            QStringLiteral("DELETE FROM forwarding"),
            QStringLiteral("INSERT INTO forwarding (target, tests_through, measurements_through, figures_through,"
                           " status_through, events_through) VALUES (?, 0, 0, 0, 0, 0)"),
            QStringLiteral("UPDATE tests SET end_forwarded = 0 WHERE end_forwarded <> 0"),
            QStringLiteral("COMMIT"),
        };
        for (const QString &statement : restart) {
            query.prepare(statement);
            if (statement.contains(u'?'))
                query.addBindValue(key);
            if (!query.exec())
                return fail();
        }
    }
    // Rows no longer in the archive (sent elsewhere, then removed) wait for nothing.
    if (!query.exec(QStringLiteral(
            "SELECT coalesce((SELECT min(local_id) - 1 FROM measurements),"
            " (SELECT seq FROM sqlite_sequence WHERE name = 'measurements'), 0),"
            " coalesce((SELECT min(local_id) - 1 FROM events), (SELECT seq FROM sqlite_sequence WHERE name = 'events'),"
            " 0)")) ||
        !query.next())
        return fail();
    m_measurementsThrough = std::max(m_measurementsThrough, query.value(0).toLongLong());
    m_eventsThrough = std::max(m_eventsThrough, query.value(1).toLongLong());
    QMutexLocker lock(&m_queue.mutex);
    m_queue.forwardedThrough = m_measurementsThrough;
    reportWaitingLocked(m_queue, m_reporter);
    return true;
}

void Forwarder::connectDatabase()
{
    QString error;
    if (!m_database.connect(m_target,
            stationApplicationName(m_settings.station.name, m_settings.station.id.toString(QUuid::WithoutBraces)),
            &error)) {
        lost(error);
        return;
    }
    PostgresLinkSession session(m_database);
    const SchemaCheck schema = ensureSchema(session, SqlDialect::Postgres);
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
    if (!local.exec(QStringLiteral("SELECT id, name FROM stations"))) {
        archiveProblem(sqlErrorText(local.lastError()));
        m_database.close();
        return;
    }
    while (local.next()) {
        if (!m_database.exec(QStringLiteral("INSERT INTO stations (id, name) VALUES ($1, $2)"
                                            " ON CONFLICT (id) DO UPDATE SET name = excluded.name"
                                            " WHERE stations.name <> excluded.name"),
                {local.value(0).toString(), local.value(1).toString()}, &error)) {
            local = QSqlQuery();
            lost(error);
            return;
        }
    }
    if (m_state != StoreStatus::Database::Connected && !m_problem.isEmpty()) {
        m_reporter.reportEvent(QStringLiteral("Связь с базой данных %1 восстановлена").arg(m_target.displayName()));
    }
    m_state = StoreStatus::Database::Connected;
    m_problem.clear();
    m_failures = 0;
}

void Forwarder::forward()
{
    m_retryPending = false;
    for (;;) {
        Batch batch;
        if (!readBatch(batch))
            return;
        const bool marksMoved =
            batch.measurementsThrough != m_measurementsThrough || batch.eventsThrough != m_eventsThrough;
        if (!batch.rows() && !marksMoved)
            return;
        if (batch.rows() && !sendBatch(batch))
            return;
        if (!markBatch(batch))
            return;
        report();
        if (stopping())
            return;
    }
}

// Tests and, when every waiting test is in, measurements of theirs.
bool Forwarder::readTests(QSqlQuery &query, Batch &batch)
{
    query.prepare(QStringLiteral("SELECT local_id, id, station_id, object_name, task_text, results_file, started_at"
                                 " FROM tests WHERE local_id > ? ORDER BY local_id LIMIT %1")
                      .arg(TestBatch));
    query.addBindValue(m_testsThrough);
    if (!query.exec())
        return false;
    while (query.next())
        batch.tests.append({query.value(0).toLongLong(), parameters(query, 1, 6)});
    batch.testsThrough = batch.tests.isEmpty() ? m_testsThrough : batch.tests.last().mark;

    batch.measurementsThrough = m_measurementsThrough;
    // A full batch of tests may leave later ones out: their measurements wait for the next round.
    if (batch.tests.size() < TestBatch) {
        query.prepare(QStringLiteral("SELECT local_id, test_id, segment, instrument_ticks, record_number, days, volts,"
                                     " received_at, measured_at FROM measurements WHERE local_id > ?"
                                     " ORDER BY local_id LIMIT %1")
                          .arg(MeasurementBatch));
        query.addBindValue(m_measurementsThrough);
        if (!query.exec())
            return false;
        while (query.next())
            batch.measurements.append({query.value(0).toLongLong(), parameters(query, 1, 8)});
        if (!batch.measurements.isEmpty())
            batch.measurementsThrough = batch.measurements.last().mark;
        // All of them read: a row number the archive gave none to waits for nothing.
        if (batch.measurements.size() < MeasurementBatch) {
            if (!query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'measurements'")))
                return false;
            if (query.next())
                batch.measurementsThrough = std::max(batch.measurementsThrough, query.value(0).toLongLong());
        }
    }
    return true;
}

bool Forwarder::readEnds(QSqlQuery &query, Batch &batch)
{
    query.prepare(QStringLiteral("SELECT ended_at, end_reason, id FROM tests"
                                 " WHERE ended_at IS NOT NULL AND end_forwarded = 0 AND local_id <= ?"
                                 " ORDER BY local_id LIMIT %1")
                      .arg(TestBatch));
    query.addBindValue(batch.testsThrough);
    if (!query.exec())
        return false;
    while (query.next())
        batch.ends.append({0, parameters(query, 0, 3)});
    return true;
}

// Figures and events wait for their test to be sent.
bool Forwarder::readFigures(QSqlQuery &query, Batch &batch)
{
    query.prepare(QStringLiteral("SELECT f.revision, t.local_id, f.test_id, f.pass_limit, f.warning_limit, f.rate,"
                                 " f.rate_low, f.rate_high, f.verdict, f.final, f.final_at_days, f.computed_at,"
                                 " f.minimum_test_days, f.settling_days, f.resolution_volts, f.model_revision"
                                 " FROM test_figures f JOIN tests t ON t.id = f.test_id WHERE f.revision > ?"
                                 " ORDER BY f.revision LIMIT %1")
                      .arg(FiguresBatch));
    query.addBindValue(m_figuresThrough);
    if (!query.exec())
        return false;
    batch.figuresThrough = m_figuresThrough;
    while (query.next() && query.value(1).toLongLong() <= batch.testsThrough) {
        batch.figures.append({query.value(0).toLongLong(), parameters(query, 2, 14)});
        batch.figuresThrough = batch.figures.last().mark;
    }
    query.finish();
    return true;
}

bool Forwarder::readStatuses(QSqlQuery &query, Batch &batch)
{
    query.prepare(QStringLiteral("SELECT revision, station_id, program_version, link, last_frame_at, test_running,"
                                 " test_id, alarms_waiting, alarm_kinds, backlog, updated_at FROM station_status"
                                 " WHERE revision > ? ORDER BY revision"));
    query.addBindValue(m_statusThrough);
    if (!query.exec())
        return false;
    batch.statusThrough = m_statusThrough;
    while (query.next()) {
        batch.statuses.append({query.value(0).toLongLong(), parameters(query, 1, 10)});
        batch.statusThrough = batch.statuses.last().mark;
    }
    return true;
}

bool Forwarder::readEvents(QSqlQuery &query, Batch &batch)
{
    query.prepare(
        QStringLiteral("SELECT e.local_id, t.local_id, e.id, e.station_id, e.local_id, e.test_id, e.at, e.kind,"
                       " e.alarm, e.text FROM events e LEFT JOIN tests t ON t.id = e.test_id"
                       " WHERE e.local_id > ? ORDER BY e.local_id LIMIT %1")
            .arg(EventBatch));
    query.addBindValue(m_eventsThrough);
    if (!query.exec())
        return false;
    batch.eventsThrough = m_eventsThrough;
    bool waitingForTest = false;
    qsizetype read = 0;
    while (query.next()) {
        ++read;
        if (!query.value(1).isNull() && query.value(1).toLongLong() > batch.testsThrough) {
            waitingForTest = true;
            break;
        }
        batch.events.append({query.value(0).toLongLong(), parameters(query, 2, 8)});
        batch.eventsThrough = batch.events.last().mark;
    }
    query.finish();
    if (!waitingForTest && read < EventBatch) {
        if (!query.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'events'")))
            return false;
        if (query.next())
            batch.eventsThrough = std::max(batch.eventsThrough, query.value(0).toLongLong());
    }
    return true;
}

bool Forwarder::readBatch(Batch &batch)
{
    // One snapshot: every row read has its test among those read or sent before.
    QSqlQuery query(m_archive.db());
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("BEGIN")) && readTests(query, batch) && readEnds(query, batch) &&
        readFigures(query, batch) && readStatuses(query, batch) && readEvents(query, batch)) {
        query.exec(QStringLiteral("COMMIT"));
        return true;
    }
    archiveProblem(sqlErrorText(query.lastError()));
    query.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool Forwarder::sendBatch(const Batch &batch)
{
    QString problem;
    const auto fail = [&] {
        if (m_database.isOpen()) { // not when the server went away
            QString ignored;
            m_database.exec(QStringLiteral("ROLLBACK"), &ignored);
        }
        lost(problem);
        return false;
    };
    const auto run = [&](const QString &sql, const QStringList &values) {
        return m_database.exec(sql, values, &problem);
    };
    if (!m_database.exec(QStringLiteral("BEGIN"), &problem))
        return fail();
    for (const Batch::Row &test : batch.tests) {
        if (!run(QStringLiteral("INSERT INTO tests (id, station_id, object_name, task_text, results_file, started_at)"
                                " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING"),
                test.values))
            return fail();
    }
    // One statement for the whole batch: one round trip, one summary update and one
    // notification per test.
    if (!batch.measurements.isEmpty()) {
        QStringList values;
        values.reserve(batch.measurements.size() * 8);
        for (const Batch::Row &measurement : batch.measurements)
            values += measurement.values;
        if (!run(QStringLiteral("INSERT INTO measurements (test_id, segment, instrument_ticks, record_number, days,"
                                " volts, received_at, measured_at) VALUES %1 ON CONFLICT DO NOTHING")
                     .arg(placeholders(batch.measurements.size(), 8)),
                values))
            return fail();
    }
    for (const Batch::Row &end : batch.ends) {
        if (!run(QStringLiteral("UPDATE tests SET ended_at = $1, end_reason = $2 WHERE id = $3 AND ended_at IS NULL"),
                end.values))
            return fail();
    }
    for (const Batch::Row &figures : batch.figures) {
        if (!run(QStringLiteral("INSERT INTO test_figures (test_id, pass_limit, warning_limit, rate, rate_low,"
                                " rate_high, verdict, final, final_at_days, computed_at, minimum_test_days,"
                                " settling_days, resolution_volts, model_revision)"
                                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)"
                                " ON CONFLICT (test_id) DO UPDATE SET"
                                " pass_limit = excluded.pass_limit, warning_limit = excluded.warning_limit,"
                                " rate = excluded.rate, rate_low = excluded.rate_low, rate_high = excluded.rate_high,"
                                " verdict = excluded.verdict, final = excluded.final,"
                                " final_at_days = excluded.final_at_days, computed_at = excluded.computed_at,"
                                " minimum_test_days = excluded.minimum_test_days,"
                                " settling_days = excluded.settling_days,"
                                " resolution_volts = excluded.resolution_volts,"
                                " model_revision = excluded.model_revision"
                                " WHERE test_figures.computed_at <= excluded.computed_at"),
                figures.values))
            return fail();
    }
    qint64 backlog = 0;
    {
        QMutexLocker lock(&m_queue.mutex);
        backlog = std::max<qint64>(0, m_queue.archivedThrough - batch.measurementsThrough);
    }
    for (Batch::Row status : batch.statuses) {
        status.values[8] = QString::number(backlog); // what waits once this batch is in
        if (!run(QStringLiteral("INSERT INTO station_status (station_id, program_version, link, last_frame_at,"
                                " test_running, test_id, alarms_waiting, alarm_kinds, backlog, updated_at)"
                                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT (station_id) DO UPDATE"
                                " SET program_version = excluded.program_version, link = excluded.link,"
                                " last_frame_at = excluded.last_frame_at, test_running = excluded.test_running,"
                                " test_id = excluded.test_id, alarms_waiting = excluded.alarms_waiting,"
                                " alarm_kinds = excluded.alarm_kinds, backlog = excluded.backlog,"
                                " updated_at = excluded.updated_at"
                                " WHERE station_status.updated_at <= excluded.updated_at"),
                status.values))
            return fail();
    }
    if (!batch.events.isEmpty()) {
        QStringList values;
        values.reserve(batch.events.size() * 8);
        for (const Batch::Row &event : batch.events)
            values += event.values;
        if (!run(QStringLiteral("INSERT INTO events (id, station_id, number, test_id, at, kind, alarm, text) VALUES %1"
                                " ON CONFLICT (id) DO NOTHING")
                     .arg(placeholders(batch.events.size(), 8)),
                values))
            return fail();
    }
    if (!m_database.exec(QStringLiteral("COMMIT"), &problem))
        return fail();
    return true;
}

bool Forwarder::markBatch(const Batch &batch)
{
    QSqlQuery query(m_archive.db());
    const auto fail = [&] {
        archiveProblem(sqlErrorText(query.lastError()));
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail();
    query.prepare(QStringLiteral("UPDATE forwarding SET tests_through = ?, measurements_through = ?,"
                                 " figures_through = ?, status_through = ?, events_through = ?"));
    query.addBindValue(batch.testsThrough);
    query.addBindValue(batch.measurementsThrough);
    query.addBindValue(batch.figuresThrough);
    query.addBindValue(batch.statusThrough);
    query.addBindValue(batch.eventsThrough);
    if (!query.exec())
        return fail();
    query.prepare(QStringLiteral("UPDATE tests SET end_forwarded = 1 WHERE id = ?"));
    for (const Batch::Row &end : batch.ends) {
        query.addBindValue(end.values[2]);
        if (!query.exec())
            return fail();
    }
    // Without an archive to keep, the file holds only what still waits.
    if (!m_settings.keepArchive) {
        for (const auto &[table, through] : {std::pair{QStringLiteral("measurements"), batch.measurementsThrough},
                 std::pair{QStringLiteral("events"), batch.eventsThrough}}) {
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE local_id <= ?").arg(table));
            query.addBindValue(through);
            if (!query.exec())
                return fail();
        }
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail();
    m_testsThrough = batch.testsThrough;
    m_measurementsThrough = batch.measurementsThrough;
    m_figuresThrough = batch.figuresThrough;
    m_statusThrough = batch.statusThrough;
    m_eventsThrough = batch.eventsThrough;
    m_archiveProblem.clear();
    QMutexLocker lock(&m_queue.mutex);
    m_queue.forwardedThrough = m_measurementsThrough;
    reportWaitingLocked(m_queue, m_reporter);
    return true;
}

void Forwarder::report()
{
    m_reporter.reportDatabase(m_state, m_problem.isEmpty() ? m_archiveProblem : m_problem);
}

void Forwarder::retryLater()
{
    ++m_failures;
    m_retryAt = QDeadlineTimer(reconnectDelayMs(m_failures, QRandomGenerator::global()->generateDouble()));
}

void Forwarder::lost(const QString &problem)
{
    m_database.close();
    if (stopping())
        return; // the station is closing: no outage to tell of
    if (problem != m_problem || m_state == StoreStatus::Database::Connected) {
        const QString name = m_target.displayName();
        m_reporter.reportEvent(m_state == StoreStatus::Database::Connected
                ? QStringLiteral("Связь с базой данных %1 потеряна: %2").arg(name, problem)
                : QStringLiteral("База данных %1 недоступна: %2").arg(name, problem));
    }
    m_state = StoreStatus::Database::Unreachable;
    m_problem = problem;
    retryLater();
}

void Forwarder::archiveProblem(const QString &problem)
{
    // The writer reports the archive's troubles to the operator; here they only delay the next round.
    m_archiveProblem = problem;
    m_retryPending = true;
    retryLater();
}
