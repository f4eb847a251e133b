#include "store/postgres_fixture.h"

#include <QProcess>

// The throw-away server is made with Debian's PostgreSQL programs (initdb, pg_ctl,
// psql), which a Windows test cannot run: tests that need it are skipped there.
namespace pgtest {

TemporaryPostgres::TemporaryPostgres() = default;
TemporaryPostgres::~TemporaryPostgres() = default;

QString TemporaryPostgres::unavailableReason()
{
    return QStringLiteral("the tests' PostgreSQL server is made with Linux's PostgreSQL programs");
}

bool TemporaryPostgres::start()
{
    m_error = unavailableReason();
    return false;
}

bool TemporaryPostgres::stop()
{
    return true;
}

QString TemporaryPostgres::passFile() const
{
    return m_directory.filePath(QStringLiteral("pgpass"));
}

void TemporaryPostgres::usePassFile() const
{
    qputenv("PGPASSFILE", passFile().toLocal8Bit());
}

QString TemporaryPostgres::url(const QString &user, const QString &database) const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host()).arg(m_port).arg(database);
}

bool TemporaryPostgres::run(const QString &, const QString &)
{
    return false;
}

std::optional<QStringList> TemporaryPostgres::rows(const QString &, const QString &)
{
    return std::nullopt;
}

bool TemporaryPostgres::runFile(const QString &, const QString &)
{
    return false;
}

bool TemporaryPostgres::runAs(const QString &, const QString &, const QString &)
{
    return false;
}

std::unique_ptr<QProcess> TemporaryPostgres::startSession(const QString &, const QString &)
{
    return nullptr;
}

bool TemporaryPostgres::runCommandLine(const QString &, const QString &, const QByteArray &, QString *)
{
    return false;
}

bool TemporaryPostgres::createRole(const QString &, const QString &, const QString &)
{
    return false;
}

bool TemporaryPostgres::createDatabase(const QString &, const QString &)
{
    return false;
}

void TemporaryPostgres::setPassFilePassword(const QString &, const QString &) { }

} // namespace pgtest
