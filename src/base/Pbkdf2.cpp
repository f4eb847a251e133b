#include "Pbkdf2.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace pbkdf2 {

QByteArray deriveSha256(const QByteArray &secret, const QByteArray &salt, int iterations)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret);
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4); // block index 1, big-endian
    QByteArray block = mac.result();
    QByteArray digest = block;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(block);
        block = mac.result();
        for (qsizetype j = 0; j < digest.size(); ++j)
            digest[j] = char(digest[j] ^ block[j]);
    }
    return digest;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QByteArray newSalt()
{
    std::array<quint32, SaltBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.data()), SaltBytes);
}

} // namespace pbkdf2
