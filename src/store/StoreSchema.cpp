/*
 * Brings a database's tables up to the version this program knows, or reports which version it
 * has. migrations() holds the steps for both databases, and schema_version records those applied.
 * ensureSchema() takes a lock, reads the version and applies the missing steps in one transaction,
 * so a failure part-way leaves the database as it was. readSchemaVersion() makes the same
 * comparison without writing. Both report a version above the known one as newer and leave the
 * tables alone.
 */
#include "StoreSchema.h"

#include "StoreConnection.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

// One schema version in both dialects. A list runs from front to back, and each entry is a single
// statement; a trigger or function body keeps its inner semicolons within its entry. Order
// matters, because PostgreSQL refuses a reference to something not yet created: stations, tests,
// measurements, then the function and the trigger that calls it.
struct Migration {
    QStringList sqlite;
    QStringList postgres;
};

// Never edit a migration once released: add the next one.
const std::vector<Migration> &migrations()
{
    // Index 0 is version 1, so a new migration goes at the end. Both summary triggers find a
    // test's earliest and latest measurement whatever the order of arrival. An UPDATE's right-hand
    // sides see the row as it was, so first_days still compares with the old first_ticks. With
    // first_ticks 100, last_ticks 200 and a new row at 50, the count grows by one, the first_
    // columns change and the last_ columns stay. PostgreSQL groups a batch first: 50, 150 and 250
    // together add three, with first 50 and last 250.
    static const std::vector<Migration> all = {
        // 1: stations, tests with their summary, measurements.
        {
            {
                QStringLiteral("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL)"),
                QStringLiteral("CREATE TABLE stations (id TEXT PRIMARY KEY, name TEXT NOT NULL)"),
                // local_id orders what waits for the lab's database; end_forwarded marks an
                // end it has been told of.
                QStringLiteral("CREATE TABLE tests ("
                               " local_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " id TEXT NOT NULL UNIQUE,"
                               " station_id TEXT NOT NULL REFERENCES stations (id),"
                               " object_name TEXT NOT NULL,"
                               " task_text TEXT NOT NULL,"
                               " results_file TEXT NOT NULL,"
                               " started_at TEXT NOT NULL,"
                               " ended_at TEXT,"
                               " end_reason TEXT CHECK (end_reason IN ('instrument', 'stop', 'unknown')),"
                               " measurement_count INTEGER NOT NULL DEFAULT 0,"
                               " first_ticks INTEGER, first_days REAL, first_volts REAL,"
                               " last_ticks INTEGER, last_days REAL, last_volts REAL,"
                               " end_forwarded INTEGER NOT NULL DEFAULT 0)"),
                QStringLiteral("CREATE INDEX tests_started_at ON tests (started_at)"),
                QStringLiteral("CREATE TABLE measurements ("
                               " local_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " test_id TEXT NOT NULL REFERENCES tests (id),"
                               " instrument_ticks INTEGER NOT NULL,"
                               " record_number INTEGER NOT NULL,"
                               " days REAL NOT NULL,"
                               " volts REAL NOT NULL,"
                               " received_at TEXT NOT NULL,"
                               " UNIQUE (test_id, instrument_ticks))"),
                // The summary a listing reads instead of counting millions of rows. A
                // measurement ignored as already stored fires nothing.
                QStringLiteral("CREATE TRIGGER measurements_summary AFTER INSERT ON measurements BEGIN"
                               " UPDATE tests SET"
                               "  measurement_count = measurement_count + 1,"
                               "  first_ticks = CASE WHEN first_ticks IS NULL OR NEW.instrument_ticks < first_ticks"
                               "   THEN NEW.instrument_ticks ELSE first_ticks END,"
                               "  first_days = CASE WHEN first_ticks IS NULL OR NEW.instrument_ticks < first_ticks"
                               "   THEN NEW.days ELSE first_days END,"
                               "  first_volts = CASE WHEN first_ticks IS NULL OR NEW.instrument_ticks < first_ticks"
                               "   THEN NEW.volts ELSE first_volts END,"
                               "  last_ticks = CASE WHEN last_ticks IS NULL OR NEW.instrument_ticks > last_ticks"
                               "   THEN NEW.instrument_ticks ELSE last_ticks END,"
                               "  last_days = CASE WHEN last_ticks IS NULL OR NEW.instrument_ticks > last_ticks"
                               "   THEN NEW.days ELSE last_days END,"
                               "  last_volts = CASE WHEN last_ticks IS NULL OR NEW.instrument_ticks > last_ticks"
                               "   THEN NEW.volts ELSE last_volts END"
                               " WHERE id = NEW.test_id;"
                               " END"),
                // How far the lab's database has been fed, and which database that was.
                QStringLiteral("CREATE TABLE forwarding (target TEXT NOT NULL,"
                               " tests_through INTEGER NOT NULL, measurements_through INTEGER NOT NULL)"),
            },
            {
                QStringLiteral("CREATE TABLE schema_version (version integer PRIMARY KEY,"
                               " applied_at timestamptz NOT NULL DEFAULT now())"),
                QStringLiteral("CREATE TABLE stations (id uuid PRIMARY KEY, name text NOT NULL)"),
                QStringLiteral("CREATE TABLE tests ("
                               " id uuid PRIMARY KEY,"
                               " station_id uuid NOT NULL REFERENCES stations (id),"
                               " object_name text NOT NULL,"
                               " task_text text NOT NULL,"
                               " results_file text NOT NULL,"
                               " started_at timestamptz NOT NULL,"
                               " ended_at timestamptz,"
                               " end_reason text CHECK (end_reason IN ('instrument', 'stop', 'unknown')),"
                               " measurement_count bigint NOT NULL DEFAULT 0,"
                               " first_ticks bigint, first_days double precision, first_volts double precision,"
                               " last_ticks bigint, last_days double precision, last_volts double precision)"),
                QStringLiteral("CREATE INDEX tests_started_at ON tests (started_at)"),
                QStringLiteral("CREATE INDEX tests_station ON tests (station_id)"),
                QStringLiteral("CREATE TABLE measurements ("
                               " test_id uuid NOT NULL REFERENCES tests (id),"
                               " instrument_ticks bigint NOT NULL,"
                               " record_number integer NOT NULL,"
                               " days double precision NOT NULL,"
                               " volts double precision NOT NULL,"
                               " received_at timestamptz NOT NULL,"
                               " PRIMARY KEY (test_id, instrument_ticks))"),
                // Once per statement over the rows it really added, so a batch of hundreds
                // costs one update per test. It runs as the schema's owner: a station's role
                // may insert measurements without any right to change a test.
                QStringLiteral("CREATE FUNCTION tests_summarise_measurements() RETURNS trigger"
                               " LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$"
                               " BEGIN"
                               "  UPDATE tests t SET"
                               "   measurement_count = t.measurement_count + n.added,"
                               "   first_ticks = CASE WHEN t.first_ticks IS NULL OR n.first_ticks < t.first_ticks"
                               "    THEN n.first_ticks ELSE t.first_ticks END,"
                               "   first_days = CASE WHEN t.first_ticks IS NULL OR n.first_ticks < t.first_ticks"
                               "    THEN n.first_days ELSE t.first_days END,"
                               "   first_volts = CASE WHEN t.first_ticks IS NULL OR n.first_ticks < t.first_ticks"
                               "    THEN n.first_volts ELSE t.first_volts END,"
                               "   last_ticks = CASE WHEN t.last_ticks IS NULL OR n.last_ticks > t.last_ticks"
                               "    THEN n.last_ticks ELSE t.last_ticks END,"
                               "   last_days = CASE WHEN t.last_ticks IS NULL OR n.last_ticks > t.last_ticks"
                               "    THEN n.last_days ELSE t.last_days END,"
                               "   last_volts = CASE WHEN t.last_ticks IS NULL OR n.last_ticks > t.last_ticks"
                               "    THEN n.last_volts ELSE t.last_volts END"
                               "  FROM (SELECT test_id, count(*) AS added,"
                               "         min(instrument_ticks) AS first_ticks, max(instrument_ticks) AS last_ticks,"
                               "         (array_agg(days ORDER BY instrument_ticks))[1] AS first_days,"
                               "         (array_agg(volts ORDER BY instrument_ticks))[1] AS first_volts,"
                               "         (array_agg(days ORDER BY instrument_ticks DESC))[1] AS last_days,"
                               "         (array_agg(volts ORDER BY instrument_ticks DESC))[1] AS last_volts"
                               "        FROM added GROUP BY test_id) n"
                               "  WHERE t.id = n.test_id;"
                               "  RETURN NULL;"
                               " END $$"),
                QStringLiteral("CREATE TRIGGER measurements_summary AFTER INSERT ON measurements"
                               " REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
                               " EXECUTE FUNCTION tests_summarise_measurements()"),
            },
        },
    };
    return all;
}

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    *error = sqlErrorText(query.lastError());
    return false;
}

// Within the caller's transaction.
std::optional<int> currentVersion(QSqlDatabase &db, SqlDialect dialect, QString *error)
{
    QSqlQuery query(db);
    // Existence is asked first because selecting from a missing table is an error, and in
    // PostgreSQL an error spoils the whole transaction. to_regclass() gives NULL for an unknown
    // name instead of raising one, and looks along the search path, as the unqualified names in
    // the migrations do.
    const QString exists = dialect == SqlDialect::Sqlite
        ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
        : QStringLiteral("SELECT CASE WHEN to_regclass('schema_version') IS NULL THEN 0 ELSE 1 END");
    // A failed query gives no value rather than 0, which ensureSchema() would take for an empty
    // database and start creating tables.
    if (!query.exec(exists) || !query.next()) {
        *error = sqlErrorText(query.lastError());
        return std::nullopt;
    }
    if (query.value(0).toInt() == 0)
        return 0;
    // The highest number recorded is the version; coalesce turns the NULL that max() gives for an
    // empty table into 0.
    if (!query.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_version")) || !query.next()) {
        *error = sqlErrorText(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// For use once BEGIN has succeeded: without the ROLLBACK the connection would stay inside the
// broken transaction. The result of the ROLLBACK itself is ignored, so the message passed on is
// the error that came first.
SchemaCheck failed(QSqlDatabase &db, const QString &error)
{
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return {SchemaCheck::Outcome::Failed, 0, error};
}

} // namespace

// Follows from the list's length, so adding a migration raises it with no constant to keep in
// step.
int knownSchemaVersion()
{
    return int(migrations().size());
}

QString newerSchemaMessage(int version)
{
    return QStringLiteral("Схема базы данных версии %1 новее, чем знает эта программа (%2): база не используется")
        .arg(version)
        .arg(knownSchemaVersion());
}

// Creates nothing, so it suits a read-only connection. Ready covers each version from 0 to the
// known one; what to do about 0, a database without the schema, is left to the caller.
SchemaCheck readSchemaVersion(QSqlDatabase &db, SqlDialect dialect)
{
    QString error;
    const auto version = currentVersion(db, dialect, &error);
    if (!version)
        return {SchemaCheck::Outcome::Failed, 0, error};
    if (*version > knownSchemaVersion())
        return {SchemaCheck::Outcome::Newer, *version, newerSchemaMessage(*version)};
    return {SchemaCheck::Outcome::Ready, *version, {}};
}

SchemaCheck ensureSchema(QSqlDatabase &db, SqlDialect dialect)
{
    QString error;
    // Two stations meeting an empty database at once: the second waits, then finds it done.
    const QString begin = dialect == SqlDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would let two programs both
    // read version 0 before either wrote. If this fails there is no transaction yet, hence no
    // ROLLBACK.
    if (!exec(db, begin, &error))
        return {SchemaCheck::Outcome::Failed, 0, error};
    // PostgreSQL's BEGIN locks nothing, so an advisory lock does it, held until COMMIT or
    // ROLLBACK. The server attaches no meaning to the number, but programs that may create this
    // schema must agree on it, or they would not wait for each other.
    if (dialect == SqlDialect::Postgres && !exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(74210016)"), &error))
        return failed(db, error);

    // Read after the lock, not before: under PostgreSQL's default isolation each statement sees
    // what was committed before it began, so a station that waited finds the version the first one
    // wrote.
    const auto version = currentVersion(db, dialect, &error);
    if (!version)
        return failed(db, error);
    if (*version > knownSchemaVersion()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return {SchemaCheck::Outcome::Newer, *version, newerSchemaMessage(*version)};
    }
    // An empty database starts at next = 1 and runs migrations()[0]. One already at the known
    // version skips the loop, and the COMMIT then ends a transaction that changed nothing.
    for (int next = *version + 1; next <= knownSchemaVersion(); ++next) {
        const Migration &migration = migrations()[size_t(next - 1)];
        for (const QString &statement : dialect == SqlDialect::Sqlite ? migration.sqlite : migration.postgres) {
            if (!exec(db, statement, &error))
                return failed(db, QStringLiteral("Схема базы данных не создана: %1").arg(error));
        }
        // Recorded in the same transaction as the statements, so the tables and their version
        // appear together or not at all. Migration 1 creates schema_version itself, so the insert
        // has to come after its statements.
        QSqlQuery record(db);
        record.prepare(dialect == SqlDialect::Sqlite
                ? QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (?, ?)")
                : QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        record.addBindValue(next);
        // PostgreSQL fills applied_at from the column's default; the archive's column is NOT NULL
        // without one, so the time must be bound.
        if (dialect == SqlDialect::Sqlite)
            record.addBindValue(utcText(QDateTime::currentDateTimeUtc()));
        if (!record.exec())
            return failed(db, sqlErrorText(record.lastError()));
    }
    // SQLite can refuse a COMMIT and leave the transaction open, so a failure here is rolled back
    // too.
    if (!exec(db, QStringLiteral("COMMIT"), &error))
        return failed(db, error);
    return {SchemaCheck::Outcome::Ready, knownSchemaVersion(), {}};
}
