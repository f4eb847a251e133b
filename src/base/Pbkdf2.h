#pragma once

#include <QByteArray>
#include <QString>

// PBKDF2 (RFC 8018) with HMAC-SHA256: how the access code and the lab page's password
// are kept, a salted digest and never the secret itself.
namespace pbkdf2 {

inline constexpr int SaltBytes = 16;
inline constexpr int DigestBytes = 32;

// One block of 32 bytes: as strong as SHA-256 gives.
QByteArray deriveSha256(const QByteArray &secret, const QByteArray &salt, int iterations);
// The time taken does not tell how many leading bytes agreed.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
// SaltBytes from the system's random source.
QByteArray newSalt();

} // namespace pbkdf2
