#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// The access code of manual mode. The file beside the settings file keeps only a
// salted PBKDF2-HMAC-SHA256 digest of the code's decimal text, never the code.
class AccessCode {
public:
    static constexpr quint64 DefaultCode = 8093;
    static constexpr int DefaultIterations = 10000;
    // The most a file may ask for: a check of 100,000 derives in a few tenths of
    // a second on a loaded office PC. A file asking more matches no code.
    static constexpr int MaxIterations = 100'000;
    static constexpr const char *FileName = "AccessCode.cfg";

    // Matches nothing until replaced by load().
    AccessCode() = default;

    // A missing file is created with the default code's digest (and the default is
    // used even when it cannot be written). A file that exists but cannot be read
    // or understood, or asks for more than MaxIterations, lets no code match:
    // manual mode stays closed rather than open to a code everyone knows, and the
    // file is left for the operator to mend.
    static AccessCode load(const QString &path);

    // Replaces the file with one for `code`. False when it cannot be written.
    static bool store(const QString &path, quint64 code, int iterations = DefaultIterations);

    // The plain decimal text of a non-negative code (no sign, blanks or leading
    // zeros); empty otherwise.
    static std::optional<quint64> parseCode(const QString &text);

    // Whether the typed text is the code's decimal text exactly (no trimming).
    // Never waits, so the window's thread can ask on every pass: a text not yet
    // checked answers false at once while its digest is derived on a worker
    // thread, and a later call with the same text gets the answer. Only the
    // latest text asked about is derived, one at a time.
    bool matches(const QString &typed) const { return check(typed).value_or(false); }
    // The same, but empty while the answer for `typed` is still being derived.
    std::optional<bool> check(const QString &typed) const;

    // False when the file was unreadable or corrupt.
    bool usable() const { return m_checker != nullptr; }

private:
    struct Checker;
    static void deriveWanted(const std::shared_ptr<Checker> &checker);

    // Shared with the worker thread, which may outlive this object.
    std::shared_ptr<Checker> m_checker;
};
