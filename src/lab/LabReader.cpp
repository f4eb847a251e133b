#include "LabReader.h"

#include "store/StoreConnection.h"
#include "store/StoreSchema.h"
#include "store/StoreTypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

template<typename T> std::optional<T> failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

std::optional<double> optionalDouble(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

Verdict labVerdictFromKey(const QString &key)
{
    if (key == u"pass")
        return Verdict::Pass;
    if (key == u"warning")
        return Verdict::Warning;
    if (key == u"fail")
        return Verdict::Fail;
    return Verdict::NoData; // "none"
}

LabLink labLinkFromKey(const QString &key)
{
    if (key == u"live")
        return LabLink::Live;
    if (key == u"lost")
        return LabLink::Lost;
    if (key == u"never" || key == u"closed")
        return LabLink::Closed;
    return LabLink::Unknown;
}

// The store's tables, read only. Where the stations keep status rows, figures and
// events (station_status, test_figures, events), those are read too; a store of the
// first schema has tests and measurements only.
class StoreLabReader final : public LabReader {
public:
    explicit StoreLabReader(const QString &location) : m_location(location.trimmed()) { }

    bool open(QString *error) override;
    bool keepsStatus() const override { return m_hasStatus; }
    std::optional<QList<LabStation>> stations(QString *error) override;
    std::optional<QList<TestSummary>> tests(const LabTestFilter &filter, QString *error) override;
    std::optional<TestSummary> test(const QUuid &id, QString *error) override;
    std::optional<LabTestFigures> storedFigures(const QUuid &id, QString *error) override;
    std::optional<QList<Measurement>> windowMeasurements(const QUuid &id, double fromDays, QString *error) override;
    std::optional<QList<ChartPoint>> points(const QUuid &id, PointCursor *last, QString *error) override;
    std::optional<QList<LabEvent>> events(const QUuid &id, QString *error) override;
    std::optional<QList<QUuid>> testsWithEventsSince(const QDateTime &since, QString *error) override;
    bool subscribe(const std::function<void(const QUuid &test)> &changed) override;

private:
    QString utc(const QString &column) const { return utcColumn(column, m_connection.dialect()); }
    // The test's columns, `SummaryColumns` of them, for summaryAt().
    QString summaryColumns() const;
    static TestSummary summaryAt(const QSqlQuery &query, int first);
    static constexpr int SummaryColumns = 14;
    QString figuresColumns() const;
    static LabTestFigures figuresAt(const QSqlQuery &query, int first);
    static constexpr int FiguresColumns = 9;
    QString uuid(const QUuid &id) const { return id.toString(QUuid::WithoutBraces); }

    QString m_location;
    ScopedConnection m_connection;
    bool m_hasStatus = false;
    bool m_hasFigures = false;
    bool m_hasEvents = false;
    bool m_hasSegments = false; // an instrument restarted within a test starts a new run of its clock
    bool m_hasMeasuredAt = false; // each measurement's own time
};

bool StoreLabReader::open(QString *error)
{
    QString problem;
    bool opened = false;
    if (isPostgresUrl(m_location)) {
        auto target = parsePostgresUrl(m_location, &problem);
        if (target) {
            // The lab's page is told apart from the stations in the server's views;
            // an application_name the address gives wins.
            target->options.prepend(QStringLiteral("application_name=station-lab"));
            opened = m_connection.openPostgres(*target, &problem);
            if (!opened)
                problem = QStringLiteral("База данных %1 недоступна: %2").arg(target->displayName(), problem);
        }
        if (opened) {
            // The page only reads, whatever the role may do; a statement that hangs ends.
            QSqlQuery session(m_connection.db());
            if (!session.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) ||
                !session.exec(QStringLiteral("SET statement_timeout = 30000"))) {
                problem = sqlErrorText(session.lastError());
                opened = false;
            }
        }
    } else {
        opened = m_connection.openArchive(m_location, true, &problem);
    }
    if (opened) {
        problem = schemaProblemForReading(m_connection.db(), m_connection.dialect());
        opened = problem.isEmpty();
    }
    if (!opened) {
        m_connection.close();
        if (error)
            *error = problem;
        return false;
    }
    const QStringList tables = m_connection.db().tables();
    m_hasStatus = tables.contains(QStringLiteral("station_status"));
    m_hasFigures = tables.contains(QStringLiteral("test_figures"));
    m_hasEvents = tables.contains(QStringLiteral("events"));
    const QSqlRecord measurements = m_connection.db().record(QStringLiteral("measurements"));
    m_hasSegments = measurements.contains(QStringLiteral("segment"));
    m_hasMeasuredAt = measurements.contains(QStringLiteral("measured_at"));
    return true;
}

QString StoreLabReader::summaryColumns() const
{
    return QStringLiteral("t.id, t.station_id, s.name, t.object_name, t.task_text, t.results_file, %1, %2,"
                          " t.end_reason, t.measurement_count, t.first_volts, t.last_days, t.last_volts, t.first_days")
        .arg(utc(QStringLiteral("t.started_at")), utc(QStringLiteral("t.ended_at")));
}

TestSummary StoreLabReader::summaryAt(const QSqlQuery &query, int first)
{
    TestSummary summary;
    summary.id = QUuid::fromString(query.value(first).toString());
    summary.stationId = QUuid::fromString(query.value(first + 1).toString());
    summary.stationName = query.value(first + 2).toString();
    summary.objectName = query.value(first + 3).toString();
    summary.taskText = query.value(first + 4).toString();
    summary.resultsFilePath = query.value(first + 5).toString();
    summary.startedUtc = utcFromSql(query.value(first + 6));
    summary.endedUtc = utcFromSql(query.value(first + 7));
    if (!query.value(first + 8).isNull())
        summary.endReason = endReasonFromKey(query.value(first + 8).toString());
    summary.measurementCount = query.value(first + 9).toLongLong();
    summary.firstVolts = optionalDouble(query.value(first + 10));
    summary.lastDays = optionalDouble(query.value(first + 11));
    summary.lastVolts = optionalDouble(query.value(first + 12));
    summary.firstDays = optionalDouble(query.value(first + 13));
    return summary;
}

QString StoreLabReader::figuresColumns() const
{
    if (!m_hasFigures)
        return QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL");
    return QStringLiteral("f.rate, f.rate_low, f.rate_high, NULL, f.verdict, f.final, f.final_at_days, f.pass_limit,"
                          " f.warning_limit");
}

LabTestFigures StoreLabReader::figuresAt(const QSqlQuery &query, int first)
{
    LabTestFigures figures;
    // A row of the station's own has a verdict, "none" included.
    if (query.value(first + 4).isNull())
        return figures;
    figures.fromStation = true;
    figures.rate = optionalDouble(query.value(first));
    figures.rateLow = optionalDouble(query.value(first + 1));
    figures.rateHigh = optionalDouble(query.value(first + 2));
    figures.standardError = optionalDouble(query.value(first + 3));
    figures.verdict = labVerdictFromKey(query.value(first + 4).toString());
    figures.final = query.value(first + 5).toBool();
    figures.finalAtDays = optionalDouble(query.value(first + 6));
    figures.passLimit = optionalDouble(query.value(first + 7));
    figures.warningLimit = optionalDouble(query.value(first + 8));
    return figures;
}

std::optional<QList<LabStation>> StoreLabReader::stations(QString *error)
{
    // Each station's latest test by its start, found through the index on the
    // station's tests; its last measurement's arrival through the measurements' key.
    QString sql = QStringLiteral("SELECT s.id, s.name, t.id IS NOT NULL, %1, %2,"
                                 " (SELECT %3 FROM measurements m WHERE m.test_id = t.id"
                                 "  ORDER BY m.instrument_ticks DESC LIMIT 1)")
                      .arg(summaryColumns(), figuresColumns(), utc(QStringLiteral("m.received_at")));
    if (m_hasStatus) {
        sql += QStringLiteral(", st.station_id IS NOT NULL, st.program_version, st.link, %1, st.alarm_kinds,"
                              " st.test_running, st.alarms_waiting, st.backlog, %2")
                   .arg(utc(QStringLiteral("st.last_frame_at")), utc(QStringLiteral("st.updated_at")));
    }
    sql += QStringLiteral(" FROM stations s LEFT JOIN tests t ON t.id = (SELECT l.id FROM tests l"
                          " WHERE l.station_id = s.id ORDER BY l.started_at DESC, l.id DESC LIMIT 1)");
    if (m_hasFigures)
        sql += QStringLiteral(" LEFT JOIN test_figures f ON f.test_id = t.id");
    if (m_hasStatus)
        sql += QStringLiteral(" LEFT JOIN station_status st ON st.station_id = s.id");
    sql += QStringLiteral(" ORDER BY s.name, s.id");

    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return failed<QList<LabStation>>(error, sqlErrorText(query.lastError()));
    QList<LabStation> stations;
    const int figuresAtColumn = 3 + SummaryColumns;
    const int receivedColumn = figuresAtColumn + FiguresColumns;
    const int statusColumn = receivedColumn + 1;
    while (query.next()) {
        LabStation station;
        station.id = QUuid::fromString(query.value(0).toString());
        station.name = query.value(1).toString();
        if (query.value(2).toBool()) {
            station.test = summaryAt(query, 3);
            station.figures = figuresAt(query, figuresAtColumn);
            station.lastMeasurementUtc = utcFromSql(query.value(receivedColumn));
        }
        if (m_hasStatus && query.value(statusColumn).toBool()) {
            LabStationStatus status;
            status.programVersion = query.value(statusColumn + 1).toString();
            status.link = labLinkFromKey(query.value(statusColumn + 2).toString());
            status.lastFrameUtc = utcFromSql(query.value(statusColumn + 3));
            status.alarmKinds = query.value(statusColumn + 4).toString().split(u',', Qt::SkipEmptyParts);
            status.testRunning = query.value(statusColumn + 5).toBool();
            status.alarmsWaiting = query.value(statusColumn + 6).toInt();
            if (!query.value(statusColumn + 7).isNull())
                status.storeBacklog = query.value(statusColumn + 7).toLongLong();
            status.updatedUtc = utcFromSql(query.value(statusColumn + 8));
            station.status = status;
        }
        stations.append(std::move(station));
    }
    return stations;
}

std::optional<QList<TestSummary>> StoreLabReader::tests(const LabTestFilter &filter, QString *error)
{
    QString sql = QStringLiteral("SELECT %1 FROM tests t JOIN stations s ON s.id = t.station_id WHERE 1 = 1")
                      .arg(summaryColumns());
    if (filter.since)
        sql += QStringLiteral(" AND t.started_at >= ?");
    if (filter.until)
        sql += QStringLiteral(" AND t.started_at < ?");
    sql += QStringLiteral(" ORDER BY t.started_at DESC, s.name");
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    query.prepare(sql);
    if (filter.since)
        query.addBindValue(utcToSql(filter.since->startOfDay(), m_connection.dialect()));
    if (filter.until)
        query.addBindValue(utcToSql(filter.until->addDays(1).startOfDay(), m_connection.dialect()));
    if (!query.exec())
        return failed<QList<TestSummary>>(error, sqlErrorText(query.lastError()));
    QList<TestSummary> tests;
    while (query.next() && tests.size() < filter.limit) {
        TestSummary summary = summaryAt(query, 0);
        // Case-insensitive beyond ASCII, which SQLite's LIKE is not: Objects are named in Russian.
        if (!filter.objectContains.isEmpty() &&
            !summary.objectName.contains(filter.objectContains, Qt::CaseInsensitive))
            continue;
        if (!filter.stationContains.isEmpty() &&
            !summary.stationName.contains(filter.stationContains, Qt::CaseInsensitive))
            continue;
        tests.append(std::move(summary));
    }
    return tests;
}

std::optional<TestSummary> StoreLabReader::test(const QUuid &id, QString *error)
{
    QSqlQuery query(m_connection.db());
    query.prepare(QStringLiteral("SELECT %1 FROM tests t JOIN stations s ON s.id = t.station_id WHERE t.id = ?")
                      .arg(summaryColumns()));
    query.addBindValue(uuid(id));
    if (!query.exec())
        return failed<TestSummary>(error, sqlErrorText(query.lastError()));
    if (!query.next())
        return failed<TestSummary>(error, QStringLiteral("Испытания %1 нет").arg(id.toString(QUuid::WithoutBraces)));
    return summaryAt(query, 0);
}

std::optional<LabTestFigures> StoreLabReader::storedFigures(const QUuid &id, QString *error)
{
    if (!m_hasFigures)
        return LabTestFigures{};
    QSqlQuery query(m_connection.db());
    query.prepare(QStringLiteral("SELECT %1 FROM test_figures f WHERE f.test_id = ?").arg(figuresColumns()));
    query.addBindValue(uuid(id));
    if (!query.exec())
        return failed<LabTestFigures>(error, sqlErrorText(query.lastError()));
    return query.next() ? figuresAt(query, 0) : LabTestFigures{};
}

std::optional<QList<Measurement>> StoreLabReader::windowMeasurements(const QUuid &id, double fromDays, QString *error)
{
    QSqlQuery query(m_connection.db());
    // Qt's PostgreSQL driver fetches a forward-only query a row at a time, a third slower.
    query.setForwardOnly(m_connection.dialect() == SqlDialect::Sqlite);
    query.prepare(m_hasSegments ? QStringLiteral("SELECT days, volts FROM measurements"
                                                 " WHERE test_id = ? AND (segment > 0 OR instrument_ticks >= ?)"
                                                 " ORDER BY segment, instrument_ticks")
                                : QStringLiteral("SELECT days, volts FROM measurements WHERE test_id = ?"
                                                 " AND instrument_ticks >= ? ORDER BY instrument_ticks"));
    query.addBindValue(uuid(id));
    query.addBindValue(fromDays < 0.0 ? qint64(-1) : instrumentTicks(fromDays));
    if (!query.exec())
        return failed<QList<Measurement>>(error, sqlErrorText(query.lastError()));
    QList<Measurement> measurements;
    while (query.next())
        measurements.append({query.value(0).toDouble(), query.value(1).toDouble()});
    return measurements;
}

std::optional<QList<ChartPoint>> StoreLabReader::points(const QUuid &id, PointCursor *last, QString *error)
{
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(m_connection.dialect() == SqlDialect::Sqlite);
    // Days since START: from the measurement's own time where the store keeps it, so the
    // runs of an instrument restarted within the test follow one another.
    const QString x = m_hasMeasuredAt
        ? (m_connection.dialect() == SqlDialect::Postgres
                  ? QStringLiteral("extract(epoch FROM m.measured_at - t.started_at) / 86400.0")
                  : QStringLiteral("julianday(m.measured_at) - julianday(t.started_at)"))
        : QStringLiteral("m.days");
    const QString segment = m_hasSegments ? QStringLiteral("m.segment") : QStringLiteral("0");
    const QString after = m_hasSegments
        ? QStringLiteral("(m.segment > ? OR (m.segment = ? AND m.instrument_ticks > ?))")
        : QStringLiteral("m.instrument_ticks > ?");
    query.prepare(QStringLiteral("SELECT %1, m.volts, %2, m.instrument_ticks FROM measurements m"
                                 " JOIN tests t ON t.id = m.test_id WHERE m.test_id = ? AND %3 ORDER BY %4")
                      .arg(x, segment, after,
                          m_hasSegments ? QStringLiteral("m.segment, m.instrument_ticks")
                                        : QStringLiteral("m.instrument_ticks")));
    query.addBindValue(uuid(id));
    if (m_hasSegments) {
        query.addBindValue(last->segment);
        query.addBindValue(last->segment);
    }
    query.addBindValue(last->ticks);
    if (!query.exec())
        return failed<QList<ChartPoint>>(error, sqlErrorText(query.lastError()));
    QList<ChartPoint> points;
    if (query.size() > 0)
        points.reserve(query.size());
    while (query.next()) {
        points.append({query.value(0).toDouble(), query.value(1).toDouble()});
        last->segment = query.value(2).toInt();
        last->ticks = query.value(3).toLongLong();
    }
    return points;
}

std::optional<QList<LabEvent>> StoreLabReader::events(const QUuid &id, QString *error)
{
    if (!m_hasEvents)
        return QList<LabEvent>{};
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, test_id, %1, kind, alarm, text FROM events WHERE test_id = ?"
                                 " ORDER BY at, id")
                      .arg(utc(QStringLiteral("at"))));
    query.addBindValue(uuid(id));
    if (!query.exec())
        return failed<QList<LabEvent>>(error, sqlErrorText(query.lastError()));
    QList<LabEvent> events;
    while (query.next()) {
        events.append(
            {query.value(0).toString(), QUuid::fromString(query.value(1).toString()), utcFromSql(query.value(2)),
                query.value(3).toString(), query.value(4).toString(), query.value(5).toString()});
    }
    return events;
}

std::optional<QList<QUuid>> StoreLabReader::testsWithEventsSince(const QDateTime &since, QString *error)
{
    if (!m_hasEvents)
        return QList<QUuid>{};
    QSqlQuery query(m_connection.db());
    query.prepare(QStringLiteral("SELECT DISTINCT test_id FROM events WHERE at > ? AND test_id IS NOT NULL"));
    query.addBindValue(utcToSql(since, m_connection.dialect()));
    if (!query.exec())
        return failed<QList<QUuid>>(error, sqlErrorText(query.lastError()));
    QList<QUuid> tests;
    while (query.next())
        tests.append(QUuid::fromString(query.value(0).toString()));
    return tests;
}

bool StoreLabReader::subscribe(const std::function<void(const QUuid &test)> &changed)
{
    if (m_connection.dialect() != SqlDialect::Postgres || !m_connection.isOpen())
        return false;
    QSqlDriver *driver = m_connection.db().driver();
    if (!driver->subscribeToNotification(QString::fromLatin1(LabNotifyChannel)))
        return false;
    // The store's triggers say what changed: {"what": "measurements", "station": …, "test": …}.
    QObject::connect(driver, &QSqlDriver::notification, driver,
        [changed](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) {
            const QJsonObject what = QJsonDocument::fromJson(payload.toString().toUtf8()).object();
            changed(QUuid::fromString(what.value(QStringLiteral("test")).toString()));
        });
    return true;
}

} // namespace

std::unique_ptr<LabReader> makeLabReader(const QString &location)
{
    return std::make_unique<StoreLabReader>(location);
}
