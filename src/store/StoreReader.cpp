#include "StoreReader.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

std::optional<double> optionalDouble(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

TestSummary summaryFrom(const QSqlQuery &query)
{
    TestSummary summary;
    summary.id = QUuid::fromString(query.value(0).toString());
    summary.stationId = QUuid::fromString(query.value(1).toString());
    summary.stationName = query.value(2).toString();
    summary.objectName = query.value(3).toString();
    summary.taskText = query.value(4).toString();
    summary.resultsFilePath = query.value(5).toString();
    summary.startedUtc = utcFromSql(query.value(6));
    summary.endedUtc = utcFromSql(query.value(7));
    if (!query.value(8).isNull())
        summary.endReason = endReasonFromKey(query.value(8).toString());
    summary.measurementCount = query.value(9).toLongLong();
    summary.firstVolts = optionalDouble(query.value(10));
    summary.lastDays = optionalDouble(query.value(11));
    summary.lastVolts = optionalDouble(query.value(12));
    summary.firstDays = optionalDouble(query.value(13));
    if (summary.measurementCount > 0)
        summary.segments = query.value(14).toInt() + 1;
    summary.lastMeasuredUtc = utcFromSql(query.value(15));
    if (!query.value(16).isNull()) {
        TestFigures figures;
        figures.passLimit = optionalDouble(query.value(17));
        figures.warningLimit = optionalDouble(query.value(18));
        figures.rate = optionalDouble(query.value(19));
        figures.rateLow = optionalDouble(query.value(20));
        figures.rateHigh = optionalDouble(query.value(21));
        figures.verdict = verdictFromKey(query.value(22).toString()).value_or(StoredVerdict::None);
        figures.final = query.value(23).toBool();
        figures.finalAtDays = optionalDouble(query.value(24));
        figures.computedUtc = utcFromSql(query.value(25));
        figures.minimumTestDays = optionalDouble(query.value(26));
        figures.settlingDays = optionalDouble(query.value(27));
        figures.resolutionVolts = optionalDouble(query.value(28));
        if (!query.value(29).isNull())
            figures.modelRevision = query.value(29).toInt();
        summary.storedFigures = figures;
    }
    return summary;
}

template<typename T> std::optional<T> failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

StoreReader::StoreReader(const QString &location) : m_location(location.trimmed()) { }

QString StoreReader::summaryColumns() const
{
    const SqlDialect dialect = m_connection.dialect();
    const QString columns =
        QStringLiteral("SELECT t.id, t.station_id, s.name, t.object_name, t.task_text, t.results_file, %1, %2,"
                       " t.end_reason, t.measurement_count, t.first_volts, t.last_days, t.last_volts, t.first_days")
            .arg(utcColumn(QStringLiteral("t.started_at"), dialect), utcColumn(QStringLiteral("t.ended_at"), dialect));
    if (m_version < 2) {
        return columns +
            QStringLiteral(
                ", 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"
                " FROM tests t JOIN stations s ON s.id = t.station_id");
    }
    const QString rules = m_version < 3
        ? QStringLiteral("NULL, NULL, NULL, NULL")
        : QStringLiteral("f.minimum_test_days, f.settling_days, f.resolution_volts, f.model_revision");
    return columns +
        QStringLiteral(
            ", t.last_segment, %1, f.test_id, f.pass_limit, f.warning_limit, f.rate, f.rate_low,"
            " f.rate_high, f.verdict, f.final, f.final_at_days, %2, %3"
            " FROM tests t JOIN stations s ON s.id = t.station_id LEFT JOIN test_figures f ON f.test_id = t.id")
            .arg(utcColumn(QStringLiteral("t.last_measured_at"), dialect),
                utcColumn(QStringLiteral("f.computed_at"), dialect), rules);
}

bool StoreReader::open(QString *error)
{
    QString problem;
    bool opened = false;
    if (isPostgresUrl(m_location)) {
        const auto target = parsePostgresUrl(m_location, &problem);
        opened = target && m_connection.openPostgres(*target, &problem);
        if (target && !opened)
            problem = QStringLiteral("База данных %1 недоступна: %2").arg(target->displayName(), problem);
    } else {
        opened = m_connection.openArchive(m_location, true, &problem);
    }
    if (opened) {
        problem = schemaProblemForReading(m_connection.db(), m_connection.dialect(), &m_version);
        opened = problem.isEmpty();
    }
    if (!opened) {
        m_connection.close();
        if (error)
            *error = problem;
    }
    return opened;
}

std::optional<QList<TestSummary>> StoreReader::listTests(
    const TestListFilter &filter, QString *error, const FigureSource &figures)
{
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    QString sql = summaryColumns();
    if (filter.since)
        sql += QStringLiteral(" WHERE t.started_at >= ?");
    sql += QStringLiteral(" ORDER BY t.started_at, s.name");
    query.prepare(sql);
    if (filter.since)
        query.addBindValue(utcToSql(filter.since->startOfDay(), m_connection.dialect()));
    if (!query.exec())
        return failed<QList<TestSummary>>(error, sqlErrorText(query.lastError()));

    QList<TestSummary> tests;
    while (query.next()) {
        TestSummary summary = summaryFrom(query);
        // Case-insensitive beyond ASCII, which SQLite's LIKE is not: Objects are named in Russian.
        if (filter.objectContains.isEmpty() || summary.objectName.contains(filter.objectContains, Qt::CaseInsensitive))
            tests.append(std::move(summary));
    }
    query = QSqlQuery();
    if (figures) {
        for (TestSummary &summary : tests)
            summary.figures = figures(summary, *this);
    }
    return tests;
}

std::optional<TestSummary> StoreReader::readSummary(const QUuid &id, QString *error)
{
    QSqlQuery query(m_connection.db());
    query.prepare(summaryColumns() + QStringLiteral(" WHERE t.id = ?"));
    query.addBindValue(uuidText(id));
    if (!query.exec())
        return failed<TestSummary>(error, sqlErrorText(query.lastError()));
    if (!query.next())
        return failed<TestSummary>(error, QStringLiteral("Испытания %1 нет").arg(uuidText(id)));
    return summaryFrom(query);
}

std::optional<StoredTest> StoreReader::readTest(const QUuid &id, QString *error)
{
    StoredTest test;
    const auto summary = readSummary(id, error);
    if (!summary)
        return std::nullopt;
    test.summary = *summary;

    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    const SqlDialect dialect = m_connection.dialect();
    query.prepare(m_version < 2
            ? QStringLiteral("SELECT instrument_ticks, record_number, days, volts, %1, 0, NULL"
                             " FROM measurements WHERE test_id = ? ORDER BY instrument_ticks")
                  .arg(utcColumn(QStringLiteral("received_at"), dialect))
            : QStringLiteral("SELECT instrument_ticks, record_number, days, volts, %1, segment, %2"
                             " FROM measurements WHERE test_id = ? ORDER BY segment, instrument_ticks")
                  .arg(utcColumn(QStringLiteral("received_at"), dialect),
                      utcColumn(QStringLiteral("measured_at"), dialect)));
    query.addBindValue(uuidText(id));
    if (!query.exec())
        return failed<StoredTest>(error, sqlErrorText(query.lastError()));
    test.measurements.reserve(test.summary.measurementCount);
    while (query.next()) {
        test.measurements.append({query.value(0).toLongLong(), quint16(query.value(1).toUInt()),
            query.value(2).toDouble(), query.value(3).toDouble(), utcFromSql(query.value(4)), query.value(5).toInt(),
            utcFromSql(query.value(6))});
    }
    // A store of version 1 kept no time of measurement: the test's start plus its time.
    if (m_version < 2) {
        for (StoredMeasurement &measurement : test.measurements)
            measurement.measuredUtc =
                test.summary.startedUtc.addMSecs(qint64(std::llround(measurement.days * 86400000.0)));
    }
    return test;
}

std::optional<QList<Measurement>> StoreReader::readMeasurements(const QUuid &id, double fromDays, QString *error)
{
    QSqlQuery query(m_connection.db());
    // Qt's PostgreSQL driver fetches a forward-only query a row at a time, a third slower.
    query.setForwardOnly(m_connection.dialect() == SqlDialect::Sqlite);
    query.prepare(m_version < 2
            ? QStringLiteral("SELECT days, volts FROM measurements WHERE test_id = ? AND instrument_ticks >= ?"
                             " ORDER BY instrument_ticks")
            : QStringLiteral("SELECT days, volts FROM measurements"
                             " WHERE test_id = ? AND (segment > 0 OR instrument_ticks >= ?)"
                             " ORDER BY segment, instrument_ticks"));
    query.addBindValue(uuidText(id));
    query.addBindValue(instrumentTicks(fromDays));
    if (!query.exec())
        return failed<QList<Measurement>>(error, sqlErrorText(query.lastError()));
    QList<Measurement> measurements;
    while (query.next())
        measurements.append({query.value(0).toDouble(), query.value(1).toDouble()});
    return measurements;
}

std::optional<QList<StoredStationStatus>> StoreReader::listStations(QString *error)
{
    const SqlDialect dialect = m_connection.dialect();
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    const bool ok = m_version < 2
        ? query.exec(QStringLiteral("SELECT id, name FROM stations ORDER BY name, id"))
        : query.exec(QStringLiteral("SELECT s.id, s.name, st.station_id, st.program_version, st.link, %1,"
                                    " st.test_running, st.test_id, st.alarms_waiting, st.alarm_kinds, st.backlog, %2"
                                    " FROM stations s LEFT JOIN station_status st ON st.station_id = s.id"
                                    " ORDER BY s.name, s.id")
                         .arg(utcColumn(QStringLiteral("st.last_frame_at"), dialect),
                             utcColumn(QStringLiteral("st.updated_at"), dialect)));
    if (!ok)
        return failed<QList<StoredStationStatus>>(error, sqlErrorText(query.lastError()));
    QList<StoredStationStatus> stations;
    while (query.next()) {
        StoredStationStatus station;
        station.stationId = QUuid::fromString(query.value(0).toString());
        station.stationName = query.value(1).toString();
        if (m_version >= 2 && !query.value(2).isNull()) {
            station.reported = true;
            station.programVersion = query.value(3).toString();
            station.link = linkStateFromKey(query.value(4).toString()).value_or(LinkState::Never);
            station.lastFrameUtc = utcFromSql(query.value(5));
            station.testRunning = query.value(6).toBool();
            station.testId = QUuid::fromString(query.value(7).toString());
            station.alarmsWaiting = query.value(8).toInt();
            station.alarmKinds = query.value(9).toString().split(u',', Qt::SkipEmptyParts);
            station.backlog = query.value(10).toLongLong();
            station.updatedUtc = utcFromSql(query.value(11));
        }
        stations.append(station);
    }
    return stations;
}

std::optional<QList<StoredEvent>> StoreReader::readEvents(const QUuid &testId, QString *error)
{
    QList<StoredEvent> events;
    if (m_version < 2)
        return events;
    QSqlQuery query(m_connection.db());
    query.setForwardOnly(true);
    const bool archive = m_connection.dialect() == SqlDialect::Sqlite;
    query.prepare(QStringLiteral("SELECT id, station_id, test_id, %1, kind, alarm, text FROM events"
                                 " WHERE test_id = ? ORDER BY at, %2")
                      .arg(utcColumn(QStringLiteral("at"), m_connection.dialect()),
                          archive ? QStringLiteral("local_id") : QStringLiteral("number")));
    query.addBindValue(uuidText(testId));
    if (!query.exec())
        return failed<QList<StoredEvent>>(error, sqlErrorText(query.lastError()));
    while (query.next()) {
        StoredEvent event;
        event.id = QUuid::fromString(query.value(0).toString());
        event.stationId = QUuid::fromString(query.value(1).toString());
        event.testId = QUuid::fromString(query.value(2).toString());
        event.atUtc = utcFromSql(query.value(3));
        event.kind = eventKindFromKey(query.value(4).toString()).value_or(StoreEventKind::Journal);
        event.alarm = query.value(5).toString();
        event.text = query.value(6).toString();
        events.append(event);
    }
    return events;
}
