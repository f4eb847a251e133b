#include "store/postgres_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVersionNumber>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pgtest {

namespace {

const QString AdminPassword = QStringLiteral("fixture-admin-password");

// The newest installed server's programs: Debian keeps them out of PATH.
QString serverBinDirectory()
{
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && number > bestVersion) {
            best = bin;
            bestVersion = number;
        }
    }
    if (best.isEmpty()) {
        const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!initdb.isEmpty())
            best = QFileInfo(initdb).canonicalPath();
    }
    return best;
}

const passwd *serverUser()
{
    if (geteuid() != 0)
        return nullptr;
    for (const char *name : {"postgres", "nobody"}) {
        if (const passwd *user = getpwnam(name))
            return user;
    }
    return nullptr;
}

QString runuserProgram()
{
    return QStandardPaths::findExecutable(
        QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
}

quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QString quoted(const QString &identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString literal(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Under root the server's user must reach its directory: /tmp always lets it, a
// private TMPDIR may not.
QString serverDirectoryTemplate()
{
    const QString parent = serverUser() ? QStringLiteral("/tmp") : QDir::tempPath();
    return QDir(parent).filePath(QStringLiteral("station-pg-XXXXXX"));
}

} // namespace

TemporaryPostgres::TemporaryPostgres() : m_directory(serverDirectoryTemplate()), m_binDirectory(serverBinDirectory())
{
    m_passLines.append(adminUser() + u'\t' + AdminPassword);
}

TemporaryPostgres::~TemporaryPostgres()
{
    if (m_running) {
        runTool(m_binDirectory + QStringLiteral("/pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-D"), m_directory.filePath(QStringLiteral("data")),
                QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w")},
            true, 30000);
    }
}

QString TemporaryPostgres::unavailableReason()
{
    if (serverBinDirectory().isEmpty())
        return QStringLiteral("no PostgreSQL server programs (package postgresql)");
    if (geteuid() == 0 && (!serverUser() || runuserProgram().isEmpty()))
        return QStringLiteral("running as root without an unprivileged user and runuser to run PostgreSQL");
    return {};
}

bool TemporaryPostgres::runTool(
    const QString &program, const QStringList &arguments, bool asServerUser, int timeoutMs, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), passFile());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_directory.path());
    const passwd *user = asServerUser ? serverUser() : nullptr;
    if (user) {
        process.start(runuserProgram(),
            QStringList{QStringLiteral("-u"), QString::fromLocal8Bit(user->pw_name), QStringLiteral("--"), program} +
                arguments);
    } else {
        process.start(program, arguments);
    }
    const bool finished = process.waitForStarted(10000) && process.waitForFinished(timeoutMs);
    const QString printed = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = printed;
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
        m_error = QStringLiteral("%1 did not finish: %2").arg(program, printed);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed (%2): %3").arg(program).arg(process.exitCode()).arg(printed.trimmed());
        return false;
    }
    return true;
}

bool TemporaryPostgres::initialise()
{
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    m_port = freeLoopbackPort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free loopback port");
        return false;
    }
    const QString passwordFile = m_directory.filePath(QStringLiteral("admin-password"));
    QFile password(passwordFile);
    if (!password.open(QIODevice::WriteOnly) || password.write(AdminPassword.toUtf8() + '\n') < 0) {
        m_error = QStringLiteral("cannot write %1").arg(passwordFile);
        return false;
    }
    password.close();
    // The server's user must own its directory; the pgpass file stays ours (libpq wants it private).
    if (const passwd *user = serverUser()) {
        if (::chown(QFile::encodeName(m_directory.path()).constData(), user->pw_uid, user->pw_gid) != 0 ||
            ::chown(QFile::encodeName(passwordFile).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand %1 to the server's user").arg(m_directory.path());
            return false;
        }
    }
    writePassFile();
    m_initialised = runTool(m_binDirectory + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), m_directory.filePath(QStringLiteral("data")), QStringLiteral("-U"), adminUser(),
            QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("-E"),
            QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
        true, 120000);
    QFile::remove(passwordFile);
    return m_initialised;
}

bool TemporaryPostgres::start()
{
    if (m_running)
        return true;
    if (!m_initialised && !initialise())
        return false;
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off"
                                           " -c synchronous_commit=off -c full_page_writes=off")
                                .arg(m_port)
                                .arg(m_directory.path());
    m_running = runTool(m_binDirectory + QStringLiteral("/pg_ctl"),
        {QStringLiteral("start"), QStringLiteral("-D"), m_directory.filePath(QStringLiteral("data")),
            QStringLiteral("-l"), m_directory.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
            QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"), options},
        true, 90000);
    if (!m_running)
        m_error += QStringLiteral("\nserver log: ") + serverLogTail();
    return m_running;
}

bool TemporaryPostgres::stop()
{
    if (!m_running)
        return true;
    const bool stopped = runTool(m_binDirectory + QStringLiteral("/pg_ctl"),
        {QStringLiteral("stop"), QStringLiteral("-D"), m_directory.filePath(QStringLiteral("data")),
            QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
            QStringLiteral("60")},
        true, 90000);
    m_running = !stopped;
    return stopped;
}

QString TemporaryPostgres::serverLogTail() const
{
    QFile log(m_directory.filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = log.readAll();
    return QString::fromLocal8Bit(text.right(2000));
}

QString TemporaryPostgres::passFile() const
{
    return m_directory.filePath(QStringLiteral("pgpass"));
}

void TemporaryPostgres::usePassFile() const
{
    qputenv("PGPASSFILE", QFile::encodeName(passFile()));
}

QString TemporaryPostgres::url(const QString &user, const QString &database) const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host()).arg(m_port).arg(database);
}

void TemporaryPostgres::writePassFile()
{
    QFile file(passFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const QString &line : m_passLines) {
        const QStringList parts = line.split(u'\t');
        file.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(host()).arg(m_port).arg(parts[0], parts[1]).toUtf8());
    }
}

void TemporaryPostgres::setPassFilePassword(const QString &user, const QString &password)
{
    m_passLines.erase(std::remove_if(m_passLines.begin(), m_passLines.end(),
                          [&](const QString &line) { return line.section(u'\t', 0, 0) == user; }),
        m_passLines.end());
    m_passLines.append(user + u'\t' + password);
    writePassFile();
}

std::optional<QString> TemporaryPostgres::psql(const QString &user, const QStringList &input, const QString &database)
{
    const QString client = QFileInfo(m_binDirectory + QStringLiteral("/psql")).isExecutable()
        ? m_binDirectory + QStringLiteral("/psql")
        : QStandardPaths::findExecutable(QStringLiteral("psql"));
    const QStringList arguments =
        QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), host(), QStringLiteral("-p"),
            QString::number(m_port), QStringLiteral("-U"), user, QStringLiteral("-d"), database} +
        input;
    QString output;
    if (!runTool(client, arguments, false, 60000, &output))
        return std::nullopt;
    return output;
}

std::unique_ptr<QProcess> TemporaryPostgres::startSession(const QString &sql, const QString &database)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), passFile());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QString client = QFileInfo(m_binDirectory + QStringLiteral("/psql")).isExecutable()
        ? m_binDirectory + QStringLiteral("/psql")
        : QStandardPaths::findExecutable(QStringLiteral("psql"));
    process->start(client,
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), host(), QStringLiteral("-p"),
            QString::number(m_port), QStringLiteral("-U"), adminUser(), QStringLiteral("-d"), database,
            QStringLiteral("-c"), sql});
    if (!process->waitForStarted(10000))
        m_error = QStringLiteral("psql did not start");
    return process;
}

bool TemporaryPostgres::runCommandLine(
    const QString &commandLine, const QString &directory, const QByteArray &input, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), passFile());
    environment.insert(QStringLiteral("PGHOST"), host());
    environment.insert(QStringLiteral("PGPORT"), QString::number(m_port));
    environment.insert(QStringLiteral("PGUSER"), adminUser());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // The server's own programs first, as on the server.
    environment.insert(QStringLiteral("PATH"), m_binDirectory + u':' + environment.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    // No controlling terminal: libpq's prompts read standard input.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    const bool started = process.waitForStarted(10000);
    if (started) {
        process.write(input);
        process.closeWriteChannel();
    }
    const bool finished = started && process.waitForFinished(60000);
    const QString printed = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = printed;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        m_error = QStringLiteral("%1 failed (%2): %3").arg(commandLine).arg(process.exitCode()).arg(printed.trimmed());
        return false;
    }
    return true;
}

bool TemporaryPostgres::run(const QString &sql, const QString &database)
{
    return psql(adminUser(), {QStringLiteral("-c"), sql}, database).has_value();
}

bool TemporaryPostgres::runFile(const QString &path, const QString &database)
{
    return psql(adminUser(), {QStringLiteral("-f"), path}, database).has_value();
}

bool TemporaryPostgres::runAs(const QString &user, const QString &sql, const QString &database)
{
    return psql(user, {QStringLiteral("-c"), sql}, database).has_value();
}

std::optional<QStringList> TemporaryPostgres::rows(const QString &sql, const QString &database)
{
    const auto output = psql(adminUser(), {QStringLiteral("-c"), sql}, database);
    if (!output)
        return std::nullopt;
    return output->split(u'\n', Qt::SkipEmptyParts);
}

bool TemporaryPostgres::createRole(const QString &name, const QString &password, const QString &passFilePassword)
{
    if (!run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(quoted(name), literal(password))))
        return false;
    setPassFilePassword(name, passFilePassword.isNull() ? password : passFilePassword);
    return true;
}

bool TemporaryPostgres::createDatabase(const QString &name, const QString &owner)
{
    return run(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(quoted(name), quoted(owner)));
}

} // namespace pgtest
