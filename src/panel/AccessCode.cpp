#include "AccessCode.h"

#include "base/Pbkdf2.h"
#include "base/TextFile.h"

#include <QFileInfo>
#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

const QString Scheme = QStringLiteral("pbkdf2-sha256");
using pbkdf2::DigestBytes;
using pbkdf2::SaltBytes;
constexpr qint64 MaxFileBytes = 64 * 1024; // four short lines

QByteArray deriveDigest(const QString &code, const QByteArray &salt, int iterations)
{
    return pbkdf2::deriveSha256(code.toUtf8(), salt, iterations);
}

QStringList fileLines(const QByteArray &salt, int iterations, const QByteArray &digest)
{
    return {
        QStringLiteral("scheme=") + Scheme,
        QStringLiteral("iterations=") + QString::number(iterations),
        QStringLiteral("salt=") + QString::fromLatin1(salt.toHex()),
        QStringLiteral("digest=") + QString::fromLatin1(digest.toHex()),
    };
}

std::optional<QByteArray> hexField(const QString &text, int bytes)
{
    const QByteArray hex = text.toLatin1();
    const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Checked before decoding because fromHex() skips characters that are not hex digits. A
    // 16-byte salt needs exactly 32 digits.
    if (hex.size() != 2 * bytes || !std::all_of(hex.begin(), hex.end(), isHexDigit))
        return std::nullopt;
    return QByteArray::fromHex(hex);
}

} // namespace

// Salt, digest and iterations are set before the checker is shared and stay unchanged, so the
// worker reads them without the lock.
struct AccessCode::Checker {
    QByteArray salt;
    QByteArray digest;
    int iterations = 0;

    std::mutex mutex; // guards what follows
    std::optional<QString> answered; // the last text derived, and its answer
    bool answer = false;
    std::optional<QString> matched; // the code, once typed: asked again, no derivation
    std::optional<QString> wanted; // waits for (or is in) derivation
    bool deriving = false;
};

AccessCode AccessCode::load(const QString &path)
{
    AccessCode code;
    auto checker = std::make_shared<Checker>();
    if (!QFileInfo::exists(path)) {
        checker->salt = pbkdf2::newSalt();
        checker->iterations = DefaultIterations;
        checker->digest = deriveDigest(QString::number(DefaultCode), checker->salt, checker->iterations);
        textfile::writeLines(path, fileLines(checker->salt, checker->iterations, checker->digest));
        code.m_checker = std::move(checker);
        return code;
    }

    const auto lines = textfile::readLines(path, MaxFileBytes);
    if (!lines)
        return code;
    QHash<QString, QString> fields;
    for (const QString &line : *lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            fields.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    bool iterationsOk = false;
    const int iterations = fields.value(QStringLiteral("iterations")).toInt(&iterationsOk);
    const auto salt = hexField(fields.value(QStringLiteral("salt")), SaltBytes);
    const auto digest = hexField(fields.value(QStringLiteral("digest")), DigestBytes);
    if (fields.value(QStringLiteral("scheme")) != Scheme || !iterationsOk || iterations < 1 ||
        iterations > MaxIterations || !salt || !digest)
        return code;

    checker->salt = *salt;
    checker->iterations = iterations;
    checker->digest = *digest;
    code.m_checker = std::move(checker);
    return code;
}

bool AccessCode::store(const QString &path, quint64 code, int iterations)
{
    iterations = std::clamp(iterations, 1, MaxIterations);
    const QByteArray salt = pbkdf2::newSalt();
    return textfile::writeLines(
        path, fileLines(salt, iterations, deriveDigest(QString::number(code), salt, iterations)));
}

std::optional<quint64> AccessCode::parseCode(const QString &text)
{
    // Leading zeros would be a code nobody could type: the field is compared
    // with the code's plain decimal text.
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // "0" passes, "007" does not; digits of other scripts are refused too.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit) || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    // Fails for values beyond 64 bits, such as twenty nines.
    bool ok = false;
    const quint64 code = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return code;
}

std::optional<bool> AccessCode::check(const QString &typed) const
{
    if (!m_checker)
        return false;
    Checker &checker = *m_checker;
    const std::lock_guard lock(checker.mutex);
    // An empty optional equals no text, not even an empty one. The matched code is kept apart, so
    // a wrong text tried later does not displace it.
    if (checker.matched == typed)
        return true;
    if (checker.answered == typed)
        return checker.answer;
    if (checker.wanted != typed) {
        // A newer text replaces one still waiting: if "12" and then "123" arrive while "1" is
        // being derived, "12" is skipped.
        checker.wanted = typed;
        if (!checker.deriving) {
            checker.deriving = true;
            // The task holds its own reference, so the checker outlives an AccessCode destroyed
            // meanwhile.
            QThreadPool::globalInstance()->start([shared = m_checker] { deriveWanted(shared); });
        }
    }
    return std::nullopt;
}

void AccessCode::deriveWanted(const std::shared_ptr<Checker> &shared)
{
    Checker &checker = *shared;
    for (;;) {
        QString typed;
        {
            const std::lock_guard lock(checker.mutex);
            if (!checker.wanted) {
                checker.deriving = false;
                return;
            }
            typed = *checker.wanted;
        }
        const bool match =
            pbkdf2::equalInConstantTime(deriveDigest(typed, checker.salt, checker.iterations), checker.digest);
        const std::lock_guard lock(checker.mutex);
        checker.answered = typed;
        checker.answer = match;
        if (match)
            checker.matched = typed;
        if (checker.wanted == typed)
            checker.wanted.reset();
    }
}
