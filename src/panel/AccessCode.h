#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The access code of manual mode. The file beside the settings file keeps only a
// salted PBKDF2-HMAC-SHA256 digest of the code's decimal text, never the code.
class AccessCode {
public:
    static constexpr quint64 DefaultCode = 8093;
    static constexpr int DefaultIterations = 10000;
    static constexpr const char *FileName = "AccessCode.cfg";

    // Matches nothing until replaced by load().
    AccessCode() = default;

    // A missing file is created with the default code's digest (and the default is
    // used even when it cannot be written). A file that exists but cannot be read
    // or understood lets no code match: manual mode stays closed rather than open
    // to a code everyone knows.
    static AccessCode load(const QString &path);

    // Replaces the file with one for `code`. False when it cannot be written.
    static bool store(const QString &path, quint64 code, int iterations = DefaultIterations);

    // The plain decimal text of a non-negative code (no sign, blanks or leading
    // zeros); empty otherwise.
    static std::optional<quint64> parseCode(const QString &text);

    // Whether the typed text is the code's decimal text exactly (no trimming).
    // Remembers the last text asked about, so asking again each pass costs nothing.
    bool matches(const QString &typed) const;

    // False when the file was unreadable or corrupt.
    bool usable() const { return !m_digest.isEmpty(); }

private:
    QByteArray m_salt;
    QByteArray m_digest; // empty: nothing matches
    int m_iterations = 0;

    mutable std::optional<QString> m_lastTyped;
    mutable bool m_lastMatched = false;
};
