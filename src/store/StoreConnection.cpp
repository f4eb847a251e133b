#include "StoreConnection.h"

#include "base/AtomicFile.h"

#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>

namespace {

// Atomic because connections are made on several threads, while Qt's registry of names is shared
// by the process.
std::atomic<int> connectionCount{0};

} // namespace

ScopedConnection::~ScopedConnection()
{
    close();
}

bool ScopedConnection::add(const QString &driver, QString *error)
{
    close();
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error =
            QStringLiteral("Нет драйвера Qt SQL %1 (пакет libqt6sql6-%2)")
                .arg(driver, driver == QStringLiteral("QPSQL") ? QStringLiteral("psql") : QStringLiteral("sqlite"));
        return false;
    }
    // Each connection gets its own name, "station-store-0", then "station-store-1": adding a name
    // already in use would replace the connection that has it.
    m_name = QStringLiteral("station-store-%1").arg(connectionCount.fetch_add(1));
    m_db = QSqlDatabase::addDatabase(driver, m_name);
    return true;
}

bool ScopedConnection::openArchive(const QString &path, bool readOnly, QString *error)
{
    if (readOnly && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("Архива %1 нет").arg(path);
        return false;
    }
    // SQLite would open a FIFO in the archive's place and wait in open() for a
    // reader, or write its pages into a device: only regular files are written.
    for (const QString &name :
        {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")}) {
        if (const auto notRegular = notRegularFileError(name)) {
            *error = QStringLiteral("Архив %1 не открыт: %2").arg(path, notRegular->text());
            return false;
        }
    }
    if (!add(QStringLiteral("QSQLITE"), error))
        return false;
    m_dialect = SqlDialect::Sqlite;
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        *error = QStringLiteral("Архив %1 не открыт: %2").arg(path, sqlErrorText(m_db.lastError()));
        close();
        return false;
    }
    QSqlQuery pragma(m_db);
    const QStringList pragmas = readOnly
        ? QStringList{QStringLiteral("PRAGMA foreign_keys = ON")}
        // FULL: a commit is on the disk before the next measurement is taken, as the results file is.
        : QStringList{QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = FULL"),
              QStringLiteral("PRAGMA foreign_keys = ON")};
    for (const QString &statement : pragmas) {
        if (!pragma.exec(statement)) {
            *error = QStringLiteral("Архив %1 не открыт: %2").arg(path, sqlErrorText(pragma.lastError()));
            pragma = QSqlQuery();
            close();
            return false;
        }
    }
    return true;
}

bool ScopedConnection::openPostgres(const PostgresTarget &target, QString *error)
{
    if (!add(QStringLiteral("QPSQL"), error))
        return false;
    m_dialect = SqlDialect::Postgres;
    m_db.setHostName(target.host);
    if (target.port != -1)
        m_db.setPort(target.port);
    m_db.setDatabaseName(target.database);
    m_db.setUserName(target.user);
    // No password here: libpq takes it from ~/.pgpass or PGPASSFILE.
    m_db.setConnectOptions(target.connectOptions());
    if (!m_db.open()) {
        *error = sqlErrorText(m_db.lastError());
        close();
        return false;
    }
    return true;
}

void ScopedConnection::close()
{
    if (m_name.isEmpty())
        return;
    // The order matters: removeDatabase() expects no handle to the connection to be left, so m_db
    // is replaced by an empty one first. The cleared name makes a second close() do nothing.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QString sqlErrorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.simplified();
}

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QDateTime utcFromSql(const QVariant &value)
{
    if (value.isNull())
        return {};
    // The type tells the source: a time stamp, milliseconds from utcColumn() (1500 is 1.5 s after
    // the start of 1970), or the archive's ISO text, parsed below.
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: return value.toDateTime().toUTC();
    case QMetaType::LongLong:
    case QMetaType::ULongLong: // Qt's PostgreSQL driver reads a positive bigint unsigned
    case QMetaType::Int: return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
    default: break;
    }
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

QVariant utcToSql(const QDateTime &time, SqlDialect dialect)
{
    // A null string binds as NULL, which is how a missing time is stored.
    if (!time.isValid())
        return QVariant(QMetaType::fromType<QString>());
    if (dialect == SqlDialect::Sqlite)
        return utcText(time);
    return time.toUTC();
}

QString utcColumn(const QString &column, SqlDialect dialect)
{
    if (dialect == SqlDialect::Sqlite)
        return column;
    // The epoch comes in seconds with a fraction, so 1.5 becomes 1500; the cast gives utcFromSql()
    // a whole number.
    return QStringLiteral("(extract(epoch FROM %1) * 1000)::bigint").arg(column);
}
