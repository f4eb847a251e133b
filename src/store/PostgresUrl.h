#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

#include <optional>

// Where the lab's PostgreSQL database is: "postgresql://user@host:port/db", with
// libpq's TLS and timeout parameters allowed after "?". The password never comes
// from here: libpq reads it from ~/.pgpass or the file PGPASSFILE names, so
// Station.ini holds no secret.
struct PostgresTarget {
    QString host; // empty: libpq's default (its local socket)
    int port = -1; // -1: libpq's default
    QString database;
    QString user;
    QStringList options; // "keyword=value" for libpq, checked

    // user@host:port/db, for messages and for telling one database from another.
    QString displayName() const;
    // Qt's connect options: ours first (timeouts, so an unreachable server answers
    // in seconds), then the URL's, which libpq lets override ours.
    QString connectOptions() const;
    // The same as libpq's keywords and values, host to options, for a connection the
    // server lists as `applicationName` unless the URL names one.
    QList<std::pair<QString, QString>> connectParameters(const QString &applicationName) const;
};

// Refuses, with a message for the operator, a URL that carries a password, is not
// postgresql://, or has a parameter libpq would not take from it.
std::optional<PostgresTarget> parsePostgresUrl(const QString &url, QString *error);

// Whether the store's location is a PostgreSQL URL rather than an archive file.
bool isPostgresUrl(const QString &location);
