#pragma once

#include "PostgresUrl.h"
#include "StoreSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct pg_conn;

// The station's connection to the lab's database, through libpq's asynchronous calls
// rather than Qt's driver, whose connect and statements block with no way to end
// them from outside: here every wait on the network is a tenth of a second at a time,
// and each time `stopped` is asked whether the station is closing. A close therefore
// never waits on the server; whatever the server did not commit is sent again later.
class PostgresLink {
public:
    using StopCheck = std::function<bool()>;

    explicit PostgresLink(StopCheck stopped);
    ~PostgresLink();
    PostgresLink(const PostgresLink &) = delete;
    PostgresLink &operator=(const PostgresLink &) = delete;

    // `applicationName`: how the server lists this connection, unless the URL names one.
    bool connect(const PostgresTarget &target, const QString &applicationName, QString *error);
    void close();
    bool isOpen() const { return m_connection != nullptr; }

    // One statement with its parameters ($1, $2, …) as text; a null QString is NULL.
    // `rows`, when given, receives what it returns, every value as text.
    bool exec(const QString &sql, const QStringList &parameters, QString *error, QList<QStringList> *rows = nullptr);
    // Statements without parameters, possibly several separated by ';'.
    bool exec(const QString &sql, QString *error);

private:
    enum class Wait { Ready, Stopped, Failed };
    Wait waitFor(bool writing, int timeoutMs = -1);
    bool finish(QString *error, QList<QStringList> *rows);
    QString failure(const QString &fallback) const;

    StopCheck m_stopped;
    pg_conn *m_connection = nullptr;
};

// A link as a migration uses it.
class PostgresLinkSession : public SqlSession {
public:
    explicit PostgresLinkSession(PostgresLink &link) : m_link(link) { }
    bool exec(const QString &sql, QString *error) override { return m_link.exec(sql, error); }
    std::optional<QVariant> scalar(const QString &sql, QString *error) override;

private:
    PostgresLink &m_link;
};

// "station <name>" for a name the server can show (printable ASCII; it turns anything
// else into '?'), else "station " and the start of the station's id; at most 63 bytes.
QString stationApplicationName(const QString &stationName, const QString &stationId);
