#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A PostgreSQL server of the test's own: a fresh cluster in a temporary directory,
// on a free loopback port, stopped and removed with this object. PostgreSQL will
// not run as root, so under root the server runs as the unprivileged "postgres"
// user (or "nobody"). Every login has a password, kept in a pgpass file of the
// fixture's that the test points PGPASSFILE at; no server already running is used.
namespace pgtest {

class TemporaryPostgres {
public:
    TemporaryPostgres();
    ~TemporaryPostgres();
    TemporaryPostgres(const TemporaryPostgres &) = delete;
    TemporaryPostgres &operator=(const TemporaryPostgres &) = delete;

    // Why no server can be made on this machine; empty when one can.
    static QString unavailableReason();

    // The first start makes the cluster (a few seconds); later ones reuse it, on the same port.
    bool start();
    bool stop();
    bool running() const { return m_running; }
    QString error() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString adminUser() const { return QStringLiteral("fixture_admin"); }
    // The pgpass file with a line for every role made here.
    QString passFile() const;
    // Sets PGPASSFILE for this process, so the store's libpq finds the passwords.
    void usePassFile() const;
    // "postgresql://user@127.0.0.1:port/database"
    QString url(const QString &user, const QString &database) const;

    // SQL as the superuser through psql (statements separated by ';').
    bool run(const QString &sql, const QString &database = QStringLiteral("postgres"));
    // The rows psql prints, one a line, columns joined by '|'; empty on error.
    std::optional<QStringList> rows(const QString &sql, const QString &database = QStringLiteral("postgres"));
    // A file of SQL as the superuser, as a lab's administrator would run it.
    bool runFile(const QString &path, const QString &database);
    // SQL as another role, for what it may and may not do.
    bool runAs(const QString &user, const QString &sql, const QString &database);

    // SQL as the superuser through a psql left running (a lock held while it sleeps);
    // the caller ends it.
    std::unique_ptr<QProcess> startSession(const QString &sql, const QString &database);
    // A shell command line as the lab's administrator types it on the server, run as
    // this server's superuser (libpq's PGHOST, PGPORT and PGUSER set), in `directory`,
    // without a terminal, so that a password prompt reads `input`.
    bool runCommandLine(
        const QString &commandLine, const QString &directory, const QByteArray &input, QString *output = nullptr);

    // A login role with its password in the pgpass file (a wrong one when `passFilePassword` differs).
    bool createRole(const QString &name, const QString &password, const QString &passFilePassword = QString());
    bool createDatabase(const QString &name, const QString &owner);
    // Replaces the pgpass line of a role.
    void setPassFilePassword(const QString &user, const QString &password);

private:
    bool initialise();
    bool runTool(const QString &program, const QStringList &arguments, bool asServerUser, int timeoutMs,
        QString *output = nullptr);
    std::optional<QString> psql(const QString &user, const QStringList &input, const QString &database);
    void writePassFile();
    QString serverLogTail() const;

    QTemporaryDir m_directory;
    QString m_binDirectory;
    quint16 m_port = 0;
    bool m_initialised = false;
    bool m_running = false;
    QString m_error;
    QStringList m_passLines; // "user\tpassword"
};

} // namespace pgtest
