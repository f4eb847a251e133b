#include "PostgresUrl.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

namespace {

// libpq keywords a URL may set: TLS, timeouts and names. Everything else (host lists,
// services, passwords) is refused rather than guessed at.
const QStringList AllowedParameters = {
    QStringLiteral("sslmode"),
    QStringLiteral("sslrootcert"),
    QStringLiteral("sslcert"),
    QStringLiteral("sslkey"),
    QStringLiteral("sslcrl"),
    QStringLiteral("gssencmode"),
    QStringLiteral("channel_binding"),
    QStringLiteral("connect_timeout"),
    QStringLiteral("application_name"),
    QStringLiteral("passfile"),
};

// Qt joins the options with blanks into libpq's "keyword=value" string after turning
// ';' into blanks, so a value with either (or a quote) could smuggle in a keyword.
bool isPlainValue(const QString &value)
{
    // An empty value would leave a bare "keyword=" in the option string.
    if (value.isEmpty())
        return false;
    for (QChar c : value) {
        if (c.isSpace() || c == u';' || c == u'\'' || c == u'"' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

} // namespace

// Looks at the scheme alone; a match can still be refused by parsePostgresUrl().
bool isPostgresUrl(const QString &location)
{
    return location.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
        location.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

std::optional<PostgresTarget> parsePostgresUrl(const QString &text, QString *error)
{
    // error may be null when the caller needs only the outcome.
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isPostgresUrl(text.trimmed()) || !url.isValid())
        return refuse(
            QStringLiteral("Адрес базы данных не понят: нужен вид postgresql://пользователь@сервер:порт/база"));
    if (!url.password().isEmpty()) {
        return refuse(QStringLiteral("В адресе базы данных указан пароль; он не используется. "
                                     "Пароль хранится только в ~/.pgpass (или в файле PGPASSFILE)"));
    }
    if (!url.fragment().isEmpty())
        return refuse(QStringLiteral("Адрес базы данных не понят: лишняя часть после #"));

    PostgresTarget target;
    target.host = url.host(QUrl::FullyDecoded);
    // -1 stands for no port in the URL, and displayName() then leaves it out.
    target.port = url.port(-1);
    target.user = url.userName(QUrl::FullyDecoded);
    // The path "/readings" becomes "readings". Decoding comes first, so a slash written as %2F is
    // refused like a plain one.
    target.database = url.path(QUrl::FullyDecoded);
    if (target.database.startsWith(u'/'))
        target.database.remove(0, 1);
    if (target.database.contains(u'/'))
        return refuse(QStringLiteral("Адрес базы данных не понят: имя базы с «/»"));

    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // Checked ahead of the list to give the advice on passwords instead of the general
        // message.
        if (key == QStringLiteral("password")) {
            return refuse(QStringLiteral("В адресе базы данных указан пароль; он не используется. "
                                         "Пароль хранится только в ~/.pgpass (или в файле PGPASSFILE)"));
        }
        if (!AllowedParameters.contains(key))
            return refuse(QStringLiteral("Параметр «%1» в адресе базы данных не поддерживается").arg(key));
        if (!isPlainValue(value))
            return refuse(QStringLiteral("Значение параметра «%1» в адресе базы данных недопустимо").arg(key));
        target.options.append(key + u'=' + value);
    }
    return target;
}

// Also the key under which the archive keeps its forwarding marks: a change of format makes every
// station send its archive again. Host db, port 5433 and database readings give
// "db:5433/readings"; a host with colons gets brackets to keep its port apart.
QString PostgresTarget::displayName() const
{
    QString name = user.isEmpty() ? QString() : user + u'@';
    name += host.contains(u':') ? u'[' + host + u']' : host;
    if (port != -1)
        name += u':' + QString::number(port);
    return name + u'/' + database;
}

namespace {

// An unreachable server must fail the attempt in seconds, and a server that vanishes
// mid-statement must not hold the forwarding thread for minutes.
const QStringList TimeoutOptions = {
    QStringLiteral("connect_timeout=5"),
    QStringLiteral("keepalives=1"),
    QStringLiteral("keepalives_idle=10"),
    QStringLiteral("keepalives_interval=5"),
    QStringLiteral("keepalives_count=3"),
    QStringLiteral("tcp_user_timeout=15000"),
};

// A program's name as the server may show it: printable ASCII without blanks.
QString plainName(const QString &name)
{
    QString plain;
    for (QChar c : name) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'\'' && c != u'\\' && c != u';')
            plain += c;
    }
    return plain.isEmpty() ? QStringLiteral("station-store") : plain.left(63);
}

} // namespace

QString PostgresTarget::connectOptions() const
{
    QStringList all = TimeoutOptions;
    all.append(QStringLiteral("fallback_application_name=") + plainName(QCoreApplication::applicationName()));
    all += options;
    return all.join(u';');
}

QList<std::pair<QString, QString>> PostgresTarget::connectParameters(const QString &applicationName) const
{
    QList<std::pair<QString, QString>> all;
    if (!host.isEmpty())
        all.append({QStringLiteral("host"), host});
    if (port != -1)
        all.append({QStringLiteral("port"), QString::number(port)});
    all.append({QStringLiteral("dbname"), database});
    if (!user.isEmpty())
        all.append({QStringLiteral("user"), user});
    all.append({QStringLiteral("client_encoding"), QStringLiteral("UTF8")});
    for (const QString &option :
        TimeoutOptions + QStringList{QStringLiteral("fallback_application_name=") + applicationName} + options) {
        const qsizetype equals = option.indexOf(u'=');
        all.append({option.left(equals), option.mid(equals + 1)});
    }
    return all;
}
