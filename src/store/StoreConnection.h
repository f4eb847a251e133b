#pragma once

#include "PostgresUrl.h"
#include "StoreSchema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

// One Qt SQL connection, made, used and removed on one thread: Qt's connections
// belong to the thread that opened them.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    // The station's archive in WAL mode, so its forwarding and its readers never
    // wait for the writer. A reader opens it read-only and never creates it.
    bool openArchive(const QString &path, bool readOnly, QString *error);
    bool openPostgres(const PostgresTarget &target, QString *error);
    void close();

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase &db() { return m_db; }
    SqlDialect dialect() const { return m_dialect; }

private:
    bool add(const QString &driver, QString *error);

    QString m_name;
    QSqlDatabase m_db;
    SqlDialect m_dialect = SqlDialect::Sqlite;
};

// The driver's message on one line (libpq's run over several).
QString sqlErrorText(const QSqlError &error);

// Times in the archive: UTC text that sorts as it reads, "2026-11-30T18:07:05.123Z".
QString utcText(const QDateTime &time);
// A time read back from either database, in UTC; invalid for NULL.
QDateTime utcFromSql(const QVariant &value);
// A time column as a reader selects it: PostgreSQL's as milliseconds since 1970, which
// Qt reads many times faster than a time stamp with its zone.
QString utcColumn(const QString &column, SqlDialect dialect);
// A time to bind: text for the archive, a time stamp for PostgreSQL.
QVariant utcToSql(const QDateTime &time, SqlDialect dialect);
