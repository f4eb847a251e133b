/*
 * Reads tests back from either database through one connection, with the same SQL apart from the
 * time columns. open() picks the driver from the location and accepts the database only with a
 * schema this program knows; the other calls rely on its success. Listing and reading one test
 * share the summary columns and summaryFrom(), so a summary looks the same from both. An empty
 * optional means failure, with the text in the caller's error.
 */
#include "StoreReader.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// summaryFrom() reads these columns by position, so the two must change together. The order is not
// the obvious one: first_volts is 10, last_days 11, last_volts 12 and first_days 13.
QString summaryColumns(SqlDialect dialect)
{
    return QStringLiteral("SELECT t.id, t.station_id, s.name, t.object_name, t.task_text, t.results_file, %1, %2,"
                          " t.end_reason, t.measurement_count, t.first_volts, t.last_days, t.last_volts, t.first_days"
                          " FROM tests t JOIN stations s ON s.id = t.station_id")
        .arg(utcColumn(QStringLiteral("t.started_at"), dialect), utcColumn(QStringLiteral("t.ended_at"), dialect));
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
    // NULL leaves the reason unset, which differs from a stored reason of "unknown".
    if (!query.value(8).isNull())
        summary.endReason = endReasonFromKey(query.value(8).toString());
    summary.measurementCount = query.value(9).toLongLong();
    summary.firstVolts = optionalDouble(query.value(10));
    summary.lastDays = optionalDouble(query.value(11));
    summary.lastVolts = optionalDouble(query.value(12));
    summary.firstDays = optionalDouble(query.value(13));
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

bool StoreReader::open(QString *error)
{
    QString problem;
    bool opened = false;
    if (isPostgresUrl(m_location)) {
        const auto target = parsePostgresUrl(m_location, &problem);
        opened = target && m_connection.openPostgres(*target, &problem);
        // Only a failed connection gets this prefix; for a URL that was refused, the problem
        // already holds the parser's own message.
        if (target && !opened)
            problem = QStringLiteral("База данных %1 недоступна: %2").arg(target->displayName(), problem);
    } else {
        opened = m_connection.openArchive(m_location, true, &problem);
    }
    if (opened) {
        // A reader creates no tables, so version 0, which ensureSchema() would go on to fill, is
        // refused here. From this point an empty problem is what counts as success.
        const SchemaCheck schema = readSchemaVersion(m_connection.db(), m_connection.dialect());
        if (schema.outcome == SchemaCheck::Outcome::Ready && schema.version == 0)
            problem = QStringLiteral("В базе нет испытаний станций (нет схемы)");
        else if (schema.outcome != SchemaCheck::Outcome::Ready)
            problem = schema.error;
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
    QString sql = summaryColumns(m_connection.dialect());
    if (filter.since)
        sql += QStringLiteral(" WHERE t.started_at >= ?");
    sql += QStringLiteral(" ORDER BY t.started_at, s.name");
    query.prepare(sql);
    // The date begins at local midnight and is compared in UTC: at UTC+3, 2026-11-30 becomes
    // 2026-11-29T21:00:00.000Z. In the archive this is a text comparison, which works because the
    // stored form has a fixed width and runs from year to millisecond.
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
    // Finishes the listing's statement before the callbacks, which may run queries of their own on
    // this same connection. They are called only for tests that passed the filter.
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
    query.prepare(summaryColumns(m_connection.dialect()) + QStringLiteral(" WHERE t.id = ?"));
    // The archive compares ids as text, so the form has to match the stored one exactly, braces
    // included.
    query.addBindValue(id.toString(QUuid::WithoutBraces));
    if (!query.exec())
        return failed<TestSummary>(error, sqlErrorText(query.lastError()));
    if (!query.next())
        return failed<TestSummary>(error, QStringLiteral("Испытания %1 нет").arg(id.toString(QUuid::WithoutBraces)));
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
    query.prepare(QStringLiteral("SELECT instrument_ticks, record_number, days, volts, %1"
                                 " FROM measurements WHERE test_id = ? ORDER BY instrument_ticks")
                      .arg(utcColumn(QStringLiteral("received_at"), m_connection.dialect())));
    query.addBindValue(id.toString(QUuid::WithoutBraces));
    if (!query.exec())
        return failed<StoredTest>(error, sqlErrorText(query.lastError()));
    // The summary's count only sizes the list in advance; the rows read below decide its length.
    test.measurements.reserve(test.summary.measurementCount);
    while (query.next()) {
        test.measurements.append({query.value(0).toLongLong(), quint16(query.value(1).toUInt()),
            query.value(2).toDouble(), query.value(3).toDouble(), utcFromSql(query.value(4))});
    }
    return test;
}

// An id the database does not have gives an empty list, not an error, since no summary is looked
// up first.
std::optional<QList<Measurement>> StoreReader::readMeasurements(const QUuid &id, double fromDays, QString *error)
{
    QSqlQuery query(m_connection.db());
    // Qt's PostgreSQL driver fetches a forward-only query a row at a time, a third slower.
    query.setForwardOnly(m_connection.dialect() == SqlDialect::Sqlite);
    query.prepare(QStringLiteral("SELECT days, volts FROM measurements WHERE test_id = ? AND instrument_ticks >= ?"
                                 " ORDER BY instrument_ticks"));
    query.addBindValue(id.toString(QUuid::WithoutBraces));
    // The limit is turned into ticks, and a measurement exactly on it is included. Both schemas
    // have a unique index on (test_id, instrument_ticks), so the database can go straight to the
    // first row wanted and read on in order.
    query.addBindValue(instrumentTicks(fromDays));
    if (!query.exec())
        return failed<QList<Measurement>>(error, sqlErrorText(query.lastError()));
    QList<Measurement> measurements;
    while (query.next())
        measurements.append({query.value(0).toDouble(), query.value(1).toDouble()});
    return measurements;
}
