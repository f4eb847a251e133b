#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The lab page's password as its configuration file keeps it: a salted PBKDF2-HMAC-SHA256
// digest, as the access code of manual mode is kept, never the password:
//   pbkdf2-sha256$ITERATIONS$SALT$DIGEST   (salt and digest in hex)
struct LabPassword {
    static constexpr int DefaultIterations = 100'000;
    // More would let one wrong guess hold a worker for seconds.
    static constexpr int MaxIterations = 1'000'000;

    QByteArray salt;
    QByteArray digest;
    int iterations = 0;

    static std::optional<LabPassword> parse(const QString &text);
    static LabPassword make(const QString &password, int iterations = DefaultIterations);
    QString text() const;
    // Derives: tens of milliseconds, so never on the server's thread.
    bool matches(const QString &password) const;
};
