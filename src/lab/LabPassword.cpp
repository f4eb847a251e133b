#include "LabPassword.h"

#include "base/Pbkdf2.h"

#include <QStringList>

#include <cctype>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");

std::optional<QByteArray> hexField(const QString &text, int bytes)
{
    const QByteArray hex = text.toLatin1();
    if (hex.size() != 2 * bytes)
        return std::nullopt;
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex);
}

} // namespace

std::optional<LabPassword> LabPassword::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'$');
    if (parts.size() != 4 || parts[0] != Scheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const auto salt = hexField(parts[2], pbkdf2::SaltBytes);
    const auto digest = hexField(parts[3], pbkdf2::DigestBytes);
    if (!ok || iterations < 1 || iterations > MaxIterations || !salt || !digest)
        return std::nullopt;
    return LabPassword{*salt, *digest, iterations};
}

LabPassword LabPassword::make(const QString &password, int iterations)
{
    LabPassword made;
    made.salt = pbkdf2::newSalt();
    made.iterations = iterations;
    made.digest = pbkdf2::deriveSha256(password.toUtf8(), made.salt, iterations);
    return made;
}

QString LabPassword::text() const
{
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

bool LabPassword::matches(const QString &password) const
{
    return pbkdf2::equalInConstantTime(pbkdf2::deriveSha256(password.toUtf8(), salt, iterations), digest);
}
