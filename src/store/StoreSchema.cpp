#include "StoreSchema.h"

#include "StoreConnection.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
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

// SQLite keeps a table's constraints for good: tests (its end reasons) and measurements
// (their key) are made anew with their rows, local row numbers and sequences, which
// the forwarding marks count by.
QStringList sqliteVersion2()
{
    return {
        QStringLiteral("CREATE TEMP TABLE version2_sequence AS"
                       " SELECT name, seq FROM sqlite_sequence WHERE name IN ('tests', 'measurements')"),
        QStringLiteral("CREATE TABLE tests_version2 ("
                       " local_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " id TEXT NOT NULL UNIQUE,"
                       " station_id TEXT NOT NULL REFERENCES stations (id),"
                       " object_name TEXT NOT NULL,"
                       " task_text TEXT NOT NULL,"
                       " results_file TEXT NOT NULL,"
                       " started_at TEXT NOT NULL,"
                       " ended_at TEXT,"
                       " end_reason TEXT CHECK (end_reason IN ('instrument', 'stop', 'unknown', 'lost')),"
                       " measurement_count INTEGER NOT NULL DEFAULT 0,"
                       " first_segment INTEGER, first_ticks INTEGER, first_days REAL, first_volts REAL,"
                       " last_segment INTEGER, last_ticks INTEGER, last_days REAL, last_volts REAL,"
                       " last_measured_at TEXT,"
                       " end_forwarded INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("INSERT INTO tests_version2 (local_id, id, station_id, object_name, task_text, results_file,"
                       " started_at, ended_at, end_reason, measurement_count, first_segment, first_ticks, first_days,"
                       " first_volts, last_segment, last_ticks, last_days, last_volts, last_measured_at, end_forwarded)"
                       " SELECT local_id, id, station_id, object_name, task_text, results_file, started_at, ended_at,"
                       " end_reason, measurement_count, CASE WHEN first_ticks IS NULL THEN NULL ELSE 0 END,"
                       " first_ticks, first_days, first_volts, CASE WHEN last_ticks IS NULL THEN NULL ELSE 0 END,"
                       " last_ticks, last_days, last_volts, CASE WHEN last_days IS NULL THEN NULL"
                       "  ELSE strftime('%Y-%m-%dT%H:%M:%fZ', julianday(started_at) + last_days) END,"
                       " end_forwarded FROM tests ORDER BY local_id"),
        QStringLiteral("CREATE TABLE measurements_version2 ("
                       " local_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " test_id TEXT NOT NULL REFERENCES tests_version2 (id),"
                       " segment INTEGER NOT NULL DEFAULT 0,"
                       " instrument_ticks INTEGER NOT NULL,"
                       " record_number INTEGER NOT NULL,"
                       " days REAL NOT NULL,"
                       " volts REAL NOT NULL,"
                       " received_at TEXT NOT NULL,"
                       " measured_at TEXT NOT NULL,"
                       " UNIQUE (test_id, segment, instrument_ticks))"),
        QStringLiteral("INSERT INTO measurements_version2 (local_id, test_id, segment, instrument_ticks, record_number,"
                       " days, volts, received_at, measured_at)"
                       " SELECT m.local_id, m.test_id, 0, m.instrument_ticks, m.record_number, m.days, m.volts,"
                       " m.received_at, strftime('%Y-%m-%dT%H:%M:%fZ', julianday(t.started_at) + m.days)"
                       " FROM measurements m JOIN tests t ON t.id = m.test_id ORDER BY m.local_id"),
        QStringLiteral("DROP TABLE measurements"),
        QStringLiteral("DROP TABLE tests"),
        QStringLiteral("ALTER TABLE tests_version2 RENAME TO tests"),
        QStringLiteral("ALTER TABLE measurements_version2 RENAME TO measurements"),
        QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN ('tests', 'measurements')"),
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT name, seq FROM temp.version2_sequence"),
        QStringLiteral("DROP TABLE temp.version2_sequence"),
        QStringLiteral("CREATE INDEX tests_started_at ON tests (started_at)"),
        QStringLiteral("CREATE INDEX tests_station_started ON tests (station_id, started_at)"),
        QStringLiteral("CREATE INDEX measurements_received_at ON measurements (received_at)"),
        // The summary in the order of (segment, instrument time): the first of the first
        // segment, the last of the last.
        QStringLiteral("CREATE TRIGGER measurements_summary AFTER INSERT ON measurements BEGIN"
                       " UPDATE tests SET"
                       "  measurement_count = measurement_count + 1,"
                       "  first_segment = CASE WHEN first_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) < (first_segment, first_ticks)"
                       "   THEN NEW.segment ELSE first_segment END,"
                       "  first_ticks = CASE WHEN first_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) < (first_segment, first_ticks)"
                       "   THEN NEW.instrument_ticks ELSE first_ticks END,"
                       "  first_days = CASE WHEN first_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) < (first_segment, first_ticks)"
                       "   THEN NEW.days ELSE first_days END,"
                       "  first_volts = CASE WHEN first_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) < (first_segment, first_ticks)"
                       "   THEN NEW.volts ELSE first_volts END,"
                       "  last_segment = CASE WHEN last_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) > (last_segment, last_ticks)"
                       "   THEN NEW.segment ELSE last_segment END,"
                       "  last_ticks = CASE WHEN last_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) > (last_segment, last_ticks)"
                       "   THEN NEW.instrument_ticks ELSE last_ticks END,"
                       "  last_days = CASE WHEN last_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) > (last_segment, last_ticks)"
                       "   THEN NEW.days ELSE last_days END,"
                       "  last_volts = CASE WHEN last_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) > (last_segment, last_ticks)"
                       "   THEN NEW.volts ELSE last_volts END,"
                       "  last_measured_at = CASE WHEN last_ticks IS NULL"
                       "   OR (NEW.segment, NEW.instrument_ticks) > (last_segment, last_ticks)"
                       "   THEN NEW.measured_at ELSE last_measured_at END"
                       " WHERE id = NEW.test_id;"
                       " END"),
        // revision orders what waits for the lab's database, as local_id does elsewhere.
        QStringLiteral("CREATE TABLE test_figures ("
                       " test_id TEXT PRIMARY KEY REFERENCES tests (id),"
                       " pass_limit REAL, warning_limit REAL,"
                       " rate REAL, rate_low REAL, rate_high REAL,"
                       " verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'warning', 'fail', 'none')),"
                       " final INTEGER NOT NULL,"
                       " final_at_days REAL,"
                       " computed_at TEXT NOT NULL,"
                       " revision INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE station_status ("
                       " station_id TEXT PRIMARY KEY REFERENCES stations (id),"
                       " program_version TEXT NOT NULL,"
                       " link TEXT NOT NULL CHECK (link IN ('live', 'lost', 'never')),"
                       " last_frame_at TEXT,"
                       " test_running INTEGER NOT NULL,"
                       " test_id TEXT,"
                       " alarms_waiting INTEGER NOT NULL,"
                       " alarm_kinds TEXT NOT NULL,"
                       " backlog INTEGER NOT NULL,"
                       " updated_at TEXT NOT NULL,"
                       " revision INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX station_status_updated_at ON station_status (updated_at)"),
        QStringLiteral("CREATE TABLE events ("
                       " local_id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " id TEXT NOT NULL UNIQUE,"
                       " station_id TEXT NOT NULL REFERENCES stations (id),"
                       " test_id TEXT,"
                       " at TEXT NOT NULL,"
                       " kind TEXT NOT NULL CHECK (kind IN ('alarm_start', 'alarm_ack', 'alarm_end', 'journal')),"
                       " alarm TEXT,"
                       " text TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX events_test ON events (test_id, at)"),
        QStringLiteral("CREATE INDEX events_station ON events (station_id, at)"),
        QStringLiteral("ALTER TABLE forwarding ADD COLUMN figures_through INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE forwarding ADD COLUMN status_through INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE forwarding ADD COLUMN events_through INTEGER NOT NULL DEFAULT 0"),
    };
}

QStringList postgresVersion2()
{
    return {
        QStringLiteral("ALTER TABLE tests DROP CONSTRAINT tests_end_reason_check,"
                       " ADD CONSTRAINT tests_end_reason_check"
                       "  CHECK (end_reason IN ('instrument', 'stop', 'unknown', 'lost')),"
                       " ADD COLUMN first_segment integer, ADD COLUMN last_segment integer,"
                       " ADD COLUMN last_measured_at timestamptz"),
        QStringLiteral("UPDATE tests SET first_segment = 0, last_segment = 0,"
                       " last_measured_at = started_at + last_days * interval '1 day' WHERE last_ticks IS NOT NULL"),
        QStringLiteral("ALTER TABLE measurements ADD COLUMN segment integer NOT NULL DEFAULT 0,"
                       " ADD COLUMN measured_at timestamptz"),
        QStringLiteral("UPDATE measurements m SET measured_at = t.started_at + m.days * interval '1 day'"
                       " FROM tests t WHERE t.id = m.test_id"),
        QStringLiteral("ALTER TABLE measurements ALTER COLUMN measured_at SET NOT NULL,"
                       " DROP CONSTRAINT measurements_pkey, ADD PRIMARY KEY (test_id, segment, instrument_ticks)"),
        QStringLiteral("CREATE INDEX measurements_received_at ON measurements (received_at)"),
        QStringLiteral("DROP INDEX tests_station"),
        QStringLiteral("CREATE INDEX tests_station_started ON tests (station_id, started_at)"),
        // Once per statement: the summary over the rows it really added, and one
        // notification a test for the lab's pages.
        QStringLiteral("CREATE OR REPLACE FUNCTION tests_summarise_measurements() RETURNS trigger"
                       " LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$"
                       " BEGIN"
                       "  UPDATE tests t SET"
                       "   measurement_count = t.measurement_count + n.added,"
                       "   first_segment = CASE WHEN t.first_ticks IS NULL"
                       "    OR (n.first_segment, n.first_ticks) < (t.first_segment, t.first_ticks)"
                       "    THEN n.first_segment ELSE t.first_segment END,"
                       "   first_ticks = CASE WHEN t.first_ticks IS NULL"
                       "    OR (n.first_segment, n.first_ticks) < (t.first_segment, t.first_ticks)"
                       "    THEN n.first_ticks ELSE t.first_ticks END,"
                       "   first_days = CASE WHEN t.first_ticks IS NULL"
                       "    OR (n.first_segment, n.first_ticks) < (t.first_segment, t.first_ticks)"
                       "    THEN n.first_days ELSE t.first_days END,"
                       "   first_volts = CASE WHEN t.first_ticks IS NULL"
                       "    OR (n.first_segment, n.first_ticks) < (t.first_segment, t.first_ticks)"
                       "    THEN n.first_volts ELSE t.first_volts END,"
                       "   last_segment = CASE WHEN t.last_ticks IS NULL"
                       "    OR (n.last_segment, n.last_ticks) > (t.last_segment, t.last_ticks)"
                       "    THEN n.last_segment ELSE t.last_segment END,"
                       "   last_ticks = CASE WHEN t.last_ticks IS NULL"
                       "    OR (n.last_segment, n.last_ticks) > (t.last_segment, t.last_ticks)"
                       "    THEN n.last_ticks ELSE t.last_ticks END,"
                       "   last_days = CASE WHEN t.last_ticks IS NULL"
                       "    OR (n.last_segment, n.last_ticks) > (t.last_segment, t.last_ticks)"
                       "    THEN n.last_days ELSE t.last_days END,"
                       "   last_volts = CASE WHEN t.last_ticks IS NULL"
                       "    OR (n.last_segment, n.last_ticks) > (t.last_segment, t.last_ticks)"
                       "    THEN n.last_volts ELSE t.last_volts END,"
                       "   last_measured_at = CASE WHEN t.last_ticks IS NULL"
                       "    OR (n.last_segment, n.last_ticks) > (t.last_segment, t.last_ticks)"
                       "    THEN n.last_measured_at ELSE t.last_measured_at END"
                       "  FROM (SELECT test_id, count(*) AS added,"
                       "         (array_agg(segment ORDER BY segment, instrument_ticks))[1] AS first_segment,"
                       "         (array_agg(instrument_ticks ORDER BY segment, instrument_ticks))[1] AS first_ticks,"
                       "         (array_agg(days ORDER BY segment, instrument_ticks))[1] AS first_days,"
                       "         (array_agg(volts ORDER BY segment, instrument_ticks))[1] AS first_volts,"
                       "         (array_agg(segment ORDER BY segment DESC, instrument_ticks DESC))[1] AS last_segment,"
                       "         (array_agg(instrument_ticks ORDER BY segment DESC, instrument_ticks DESC))[1]"
                       "          AS last_ticks,"
                       "         (array_agg(days ORDER BY segment DESC, instrument_ticks DESC))[1] AS last_days,"
                       "         (array_agg(volts ORDER BY segment DESC, instrument_ticks DESC))[1] AS last_volts,"
                       "         (array_agg(measured_at ORDER BY segment DESC, instrument_ticks DESC))[1]"
                       "          AS last_measured_at"
                       "        FROM added GROUP BY test_id) n"
                       "  WHERE t.id = n.test_id;"
                       "  PERFORM pg_notify('station_lab', json_build_object('what', 'measurements',"
                       "    'station', t.station_id, 'test', n.test_id, 'count', n.added)::text)"
                       "   FROM (SELECT test_id, count(*) AS added FROM added GROUP BY test_id) n"
                       "   JOIN tests t ON t.id = n.test_id;"
                       "  RETURN NULL;"
                       " END $$"),
        QStringLiteral("CREATE TABLE test_figures ("
                       " test_id uuid PRIMARY KEY REFERENCES tests (id),"
                       " pass_limit double precision, warning_limit double precision,"
                       " rate double precision, rate_low double precision, rate_high double precision,"
                       " verdict text NOT NULL CHECK (verdict IN ('pass', 'warning', 'fail', 'none')),"
                       " final boolean NOT NULL,"
                       " final_at_days double precision,"
                       " computed_at timestamptz NOT NULL)"),
        QStringLiteral("CREATE TABLE station_status ("
                       " station_id uuid PRIMARY KEY REFERENCES stations (id),"
                       " program_version text NOT NULL,"
                       " link text NOT NULL CHECK (link IN ('live', 'lost', 'never')),"
                       " last_frame_at timestamptz,"
                       " test_running boolean NOT NULL,"
                       " test_id uuid,"
                       " alarms_waiting integer NOT NULL,"
                       " alarm_kinds text NOT NULL,"
                       " backlog bigint NOT NULL,"
                       " updated_at timestamptz NOT NULL)"),
        QStringLiteral("CREATE INDEX station_status_updated_at ON station_status (updated_at)"),
        // number: the event's row number in its station's archive, its order among those of one moment.
        QStringLiteral("CREATE TABLE events ("
                       " id uuid PRIMARY KEY,"
                       " station_id uuid NOT NULL REFERENCES stations (id),"
                       " number bigint NOT NULL,"
                       " test_id uuid,"
                       " at timestamptz NOT NULL,"
                       " kind text NOT NULL CHECK (kind IN ('alarm_start', 'alarm_ack', 'alarm_end', 'journal')),"
                       " alarm text,"
                       " text text NOT NULL)"),
        QStringLiteral("CREATE INDEX events_test ON events (test_id, at)"),
        QStringLiteral("CREATE INDEX events_station ON events (station_id, at)"),
        // What the lab's pages LISTEN for on the channel station_lab: a small JSON object
        // saying what changed at which station, for which test.
        QStringLiteral("CREATE FUNCTION station_lab_notify() RETURNS trigger LANGUAGE plpgsql AS $$"
                       " DECLARE station uuid; test uuid;"
                       " BEGIN"
                       "  IF TG_TABLE_NAME = 'tests' THEN station := NEW.station_id; test := NEW.id;"
                       "  ELSIF TG_TABLE_NAME = 'test_figures' THEN"
                       "   SELECT t.station_id INTO station FROM tests t WHERE t.id = NEW.test_id; test := NEW.test_id;"
                       "  ELSE station := NEW.station_id; test := NEW.test_id;"
                       "  END IF;"
                       "  PERFORM pg_notify('station_lab',"
                       "   json_build_object('what', TG_ARGV[0], 'station', station, 'test', test)::text);"
                       "  RETURN NULL;"
                       " END $$"),
        QStringLiteral("CREATE TRIGGER tests_notify AFTER INSERT OR UPDATE OF ended_at ON tests"
                       " FOR EACH ROW EXECUTE FUNCTION station_lab_notify('test')"),
        QStringLiteral("CREATE TRIGGER test_figures_notify AFTER INSERT OR UPDATE ON test_figures"
                       " FOR EACH ROW EXECUTE FUNCTION station_lab_notify('figures')"),
        QStringLiteral("CREATE TRIGGER station_status_notify AFTER INSERT OR UPDATE ON station_status"
                       " FOR EACH ROW EXECUTE FUNCTION station_lab_notify('status')"),
        QStringLiteral("CREATE TRIGGER events_notify AFTER INSERT ON events"
                       " FOR EACH ROW EXECUTE FUNCTION station_lab_notify('event')"),
        // A lab that set up its roles for version 1: the stations' roles (those that may add
        // measurements) and the readers' (those that may read them) get the new tables too.
        QStringLiteral(
            "DO $$ DECLARE r record; BEGIN"
            " FOR r IN SELECT rolname, has_table_privilege(oid, 'measurements', 'INSERT') AS writes FROM pg_roles"
            "  WHERE NOT rolsuper AND rolname NOT LIKE 'pg\\_%'"
            "   AND NOT pg_has_role(oid, (SELECT relowner FROM pg_class WHERE oid = 'measurements'::regclass), "
            "'MEMBER')"
            "   AND has_table_privilege(oid, 'measurements', 'SELECT') LOOP"
            "  IF r.writes THEN"
            "   EXECUTE format('GRANT SELECT, INSERT, UPDATE ON test_figures, station_status TO %I', r.rolname);"
            "   EXECUTE format('GRANT SELECT, INSERT ON events TO %I', r.rolname);"
            "  ELSE"
            "   EXECUTE format('GRANT SELECT ON test_figures, station_status, events TO %I', r.rolname);"
            "  END IF;"
            " END LOOP;"
            " END $$"),
    };
}

// Never edit a migration once released: add the next one.
const std::vector<Migration> &migrations()
{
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
        // 2: segments of a test whose instrument restarted, the end reason "lost", each
        // measurement's absolute time, each test's limits and latest figures, a status row
        // per station, the events of a test, the lab's indexes and its notifications.
        {sqliteVersion2(), postgresVersion2()},
        // 3: the rest of the rules a test's figures were computed by (the minimum test
        // time, the settling time, the values' resolution) and the analysis's revision,
        // so that they can be computed again from the stored measurements and agree.
        {
            {
                QStringLiteral("ALTER TABLE test_figures ADD COLUMN minimum_test_days REAL"),
                QStringLiteral("ALTER TABLE test_figures ADD COLUMN settling_days REAL"),
                QStringLiteral("ALTER TABLE test_figures ADD COLUMN resolution_volts REAL"),
                QStringLiteral("ALTER TABLE test_figures ADD COLUMN model_revision INTEGER"),
            },
            {
                QStringLiteral("ALTER TABLE test_figures ADD COLUMN minimum_test_days double precision,"
                               " ADD COLUMN settling_days double precision,"
                               " ADD COLUMN resolution_volts double precision, ADD COLUMN model_revision integer"),
            },
        },
    };
    return all;
}

// Within the caller's transaction.
std::optional<int> currentVersion(SqlSession &session, SqlDialect dialect, QString *error)
{
    const QString exists = dialect == SqlDialect::Sqlite
        ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")
        : QStringLiteral("SELECT CASE WHEN to_regclass('schema_version') IS NULL THEN 0 ELSE 1 END");
    const auto found = session.scalar(exists, error);
    if (!found)
        return std::nullopt;
    if (found->toInt() == 0)
        return 0;
    const auto version = session.scalar(QStringLiteral("SELECT coalesce(max(version), 0) FROM schema_version"), error);
    if (!version)
        return std::nullopt;
    return version->toInt();
}

SchemaCheck failed(SqlSession &session, const QString &error)
{
    QString ignored;
    session.exec(QStringLiteral("ROLLBACK"), &ignored);
    return {SchemaCheck::Outcome::Failed, 0, error};
}

// Qt's connection as a session.
class QtSqlSession : public SqlSession {
public:
    explicit QtSqlSession(QSqlDatabase &db) : m_db(db) { }

    bool exec(const QString &sql, QString *error) override
    {
        QSqlQuery query(m_db);
        if (query.exec(sql))
            return true;
        *error = sqlErrorText(query.lastError());
        return false;
    }

    std::optional<QVariant> scalar(const QString &sql, QString *error) override
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql)) {
            *error = sqlErrorText(query.lastError());
            return std::nullopt;
        }
        return query.next() ? query.value(0) : QVariant();
    }

private:
    QSqlDatabase &m_db;
};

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

SchemaCheck readSchemaVersion(QSqlDatabase &db, SqlDialect dialect)
{
    QtSqlSession session(db);
    QString error;
    const auto version = currentVersion(session, dialect, &error);
    if (!version)
        return {SchemaCheck::Outcome::Failed, 0, error};
    if (*version > knownSchemaVersion())
        return {SchemaCheck::Outcome::Newer, *version, newerSchemaMessage(*version)};
    return {SchemaCheck::Outcome::Ready, *version, {}};
}

QString schemaProblemForReading(QSqlDatabase &db, SqlDialect dialect, int *version)
{
    const SchemaCheck schema = readSchemaVersion(db, dialect);
    if (version)
        *version = schema.version;
    if (schema.outcome == SchemaCheck::Outcome::Ready && schema.version == 0)
        return QStringLiteral("В базе нет испытаний станций (нет схемы)");
    return schema.outcome == SchemaCheck::Outcome::Ready ? QString() : schema.error;
}

SchemaCheck ensureSchema(QSqlDatabase &db, SqlDialect dialect, int upTo)
{
    QtSqlSession session(db);
    return ensureSchema(session, dialect, upTo);
}

SchemaCheck ensureSchema(SqlSession &session, SqlDialect dialect, int upTo)
{
    upTo = std::clamp(upTo, 1, knownSchemaVersion());
    QString error;
    // Two stations meeting an empty database at once: the second waits, then finds it done.
    const QString begin = dialect == SqlDialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!session.exec(begin, &error))
        return {SchemaCheck::Outcome::Failed, 0, error};
    if (dialect == SqlDialect::Postgres &&
        !session.exec(QStringLiteral("SELECT pg_advisory_xact_lock(74210016)"), &error))
        return failed(session, error);

    const auto version = currentVersion(session, dialect, &error);
    if (!version)
        return failed(session, error);
    if (*version > knownSchemaVersion()) {
        session.exec(QStringLiteral("ROLLBACK"), &error);
        return {SchemaCheck::Outcome::Newer, *version, newerSchemaMessage(*version)};
    }
    for (int next = *version + 1; next <= upTo; ++next) {
        const Migration &migration = migrations()[size_t(next - 1)];
        for (const QString &statement : dialect == SqlDialect::Sqlite ? migration.sqlite : migration.postgres) {
            if (!session.exec(statement, &error))
                return failed(session, QStringLiteral("Схема базы данных не создана: %1").arg(error));
        }
        const QString record = dialect == SqlDialect::Sqlite
            ? QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (%1, '%2')")
                  .arg(next)
                  .arg(utcText(QDateTime::currentDateTimeUtc()))
            : QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(next);
        if (!session.exec(record, &error))
            return failed(session, error);
    }
    if (!session.exec(QStringLiteral("COMMIT"), &error))
        return failed(session, error);
    return {SchemaCheck::Outcome::Ready, std::max(*version, upTo), {}};
}
