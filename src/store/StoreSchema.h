#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The tables of the station's local archive (SQLite) and of the lab's database
// (PostgreSQL), versioned from the first release: schema_version holds one row per
// migration applied, and every migration runs in one transaction.
enum class SqlDialect { Sqlite, Postgres };

// The newest schema this program knows.
int knownSchemaVersion();

struct SchemaCheck {
    enum class Outcome { Ready, Newer, Failed };
    Outcome outcome = Outcome::Failed;
    int version = 0; // the database's version after the check
    QString error;
};

// A connection as a migration uses it: statements one at a time, and one value read.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    virtual bool exec(const QString &sql, QString *error) = 0;
    // The first column of the first row; a null QVariant when there is no row.
    virtual std::optional<QVariant> scalar(const QString &sql, QString *error) = 0;
};

// Brings an empty database or an older schema to the known version (`upTo`: an older
// one, for tests of what a migration meets); refuses a newer one untouched. A role
// without rights to create tables passes when there is nothing to migrate.
SchemaCheck ensureSchema(QSqlDatabase &db, SqlDialect dialect, int upTo = knownSchemaVersion());
SchemaCheck ensureSchema(SqlSession &session, SqlDialect dialect, int upTo = knownSchemaVersion());

// Only reads the version (0 without the schema); for readers that must not migrate.
SchemaCheck readSchemaVersion(QSqlDatabase &db, SqlDialect dialect);

// What keeps a reader from a store: no schema yet, a newer one, or the check's failure;
// empty when it can read. `version` gets the store's schema version.
QString schemaProblemForReading(QSqlDatabase &db, SqlDialect dialect, int *version = nullptr);

// The message for a schema newer than this program's.
QString newerSchemaMessage(int version);
