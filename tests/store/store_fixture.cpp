#include "store/store_fixture.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace storetest {

StoreSettings stationSettings(const QString &directory, const QString &databaseUrl, const QString &stationName)
{
    StoreSettings settings;
    settings.archivePath = QDir(directory).filePath(QString::fromLatin1(ArchiveFileName));
    settings.databaseUrl = databaseUrl;
    settings.station.id = QUuid::createUuid();
    settings.station.name = stationName;
    return settings;
}

TestStart testStart(const QString &objectName, const QString &resultsFile)
{
    TestStart start;
    start.objectName = objectName;
    start.taskText = QStringLiteral("Саморазряд до 10,5В или 30сут");
    start.resultsFilePath = resultsFile;
    start.startedUtc = QDateTime(QDate(2026, 11, 30), QTime(9, 15, 30, 250), Qt::UTC);
    return start;
}

double voltsOf(int index)
{
    return 12.8 - 0.001 * index;
}

MeasurementRecord measurement(int index)
{
    MeasurementRecord record;
    record.recordNumber = quint16(index + 1);
    record.days = (long double)(index)*468750.0L / TicksPerDay; // 60 s in clock ticks
    record.volts = voltsOf(index);
    record.receivedUtc = QDateTime(QDate(2026, 11, 30), QTime(9, 16), Qt::UTC).addSecs(60 * index);
    return record;
}

QList<MeasurementRecord> restartedRun(int before, int after)
{
    QList<MeasurementRecord> records;
    for (int i = 0; i < before; ++i)
        records.append(measurement(i));
    for (int i = 1; i <= after; ++i) {
        MeasurementRecord record = measurement(i);
        record.volts = 12.0 - 0.001 * i;
        record.recordNumber = quint16(i);
        record.receivedUtc = measurement(before + i).receivedUtc;
        records.append(record);
    }
    return records;
}

std::optional<QList<QVariantList>> archiveRows(const QString &path, const QString &sql)
{
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("test-archive-%1").arg(count++);
    std::optional<QList<QVariantList>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                rows.emplace();
                while (query.next()) {
                    QVariantList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row.append(query.value(i));
                    rows->append(row);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

qsizetype measurementsInArchive(const QString &path)
{
    const auto rows = archiveRows(path, QStringLiteral("SELECT 1 FROM measurements"));
    return rows ? rows->size() : -1;
}

StoreWatch::StoreWatch(StationStore &store) : status(store.status())
{
    connect(&store, &StationStore::eventOccurred, this, [this](const QString &text) { events.append(text); });
    connect(&store, &StationStore::statusChanged, this, [this](const StoreStatus &now) { status = now; });
}

bool StoreWatch::eventContains(const QString &part) const
{
    for (const QString &event : events) {
        if (event.contains(part))
            return true;
    }
    return false;
}

} // namespace storetest
