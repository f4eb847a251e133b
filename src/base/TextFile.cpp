#include "TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "SystemFile.h"

#include <array>

namespace textfile {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0 to 0xFF are А to я in order, and below
// 0x80 it is ASCII. 0x98 holds no letter: it stands for U+0098, as in the
// system converters and the WHATWG table, so that every byte comes back as itself.
constexpr char16_t UpperHalf[64] = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030,
    0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490,
    0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
constexpr char16_t FirstLetter = 0x0410; // А, at 0xC0
constexpr char16_t LastLetter = 0x044F; // я, at 0xFF

char16_t characterOf(quint8 byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return UpperHalf[byte - 0x80];
    return char16_t(FirstLetter + (byte - 0xC0));
}

// The byte for one UTF-16 unit; empty when the code page has none.
std::optional<char> byteOf(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= FirstLetter && c <= LastLetter)
        return char(0xC0 + (c - FirstLetter));
    for (int i = 0; i < 64; ++i) {
        if (UpperHalf[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

// Writes the text's bytes from `out` on, at most one per UTF-16 unit; returns
// where they end.
char *writeWindows1251(char *out, QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            *out++ = char(c);
        } else if (const auto byte = byteOf(c)) {
            *out++ = *byte;
        } else {
            *out++ = '?';
            // One character outside the basic plane is one "?", not two.
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
                ++i;
        }
    }
    return out;
}

QString fromWindows1251(const char *bytes, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(characterOf(quint8(bytes[i])));
    return text;
}

} // namespace

QByteArray toWindows1251(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    bytes.truncate(writeWindows1251(bytes.data(), text) - bytes.constData());
    return bytes;
}

QString fromWindows1251(const QByteArray &bytes)
{
    return fromWindows1251(bytes.constData(), bytes.size());
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

QString joinLines(const QStringList &lines)
{
    QString text;
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

void appendEncodedLines(QByteArray &bytes, const QStringList &lines, qsizetype from)
{
    qsizetype most = 0;
    for (qsizetype i = from; i < lines.size(); ++i)
        most += lines.at(i).size() + 2;
    const qsizetype start = bytes.size();
    // Grown by the log's growth, not by the line: an append must not copy what is there.
    if (bytes.capacity() < start + most)
        bytes.reserve(qMax(start + most, start + start / 2));
    bytes.resize(start + most);
    char *out = bytes.data() + start;
    for (qsizetype i = from; i < lines.size(); ++i) {
        out = writeWindows1251(out, lines.at(i));
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
}

QByteArray encodeLines(const QStringList &lines)
{
    QByteArray bytes;
    appendEncodedLines(bytes, lines);
    return bytes;
}

QStringList decodeLines(const QByteArray &bytes)
{
    // A single-byte code page: CR and LF bytes are the line ends, so the lines are
    // cut before decoding and the whole text never exists twice in memory.
    QStringList lines;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(fromWindows1251(data + start, i - start));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(fromWindows1251(data + start, size - start));
    return lines;
}

std::optional<QStringList> readLines(const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> bytes = systemfile::readRegularFile(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    return decodeLines(*bytes);
}

std::optional<QByteArray> readBytes(const QString &path, qint64 maxBytes)
{
    return systemfile::readRegularFile(path, maxBytes);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *why)
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A buffered write that failed leaves Qt without words for it: the system's.
    const auto failed = [&fail](const QSaveFile &file, int error) {
        // Qt's own default text, in the language Qt speaks now.
        static const char *const QtDefault = "Unknown error";
        const bool wordless = file.error() == QFileDevice::NoError ||
            file.errorString() == QCoreApplication::translate("QIODevice", QtDefault);
        return fail(wordless && error != 0 ? qt_error_string(error) : file.errorString());
    };
    // A link is followed to the file it names; what stands there must be a file:
    // renaming over a FIFO or a device node would not keep anyone's data.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile())
        return fail(QCoreApplication::translate("TextFile", "это не обычный файл"));
    QSaveFile file(path);
    // A writable file in a folder the user may not write: no temporary file can
    // be made beside it, so only then is it written in place, without the rename.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file, errno);
    if (existing.exists()) {
        // QSaveFile copies the permissions as this user sees them, so a read-only
        // file that root rewrites would become writable: copy the file's own bits.
        constexpr QFileDevice::Permissions OwnBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        file.setPermissions(existing.permissions() & OwnBits);
    }
    // commit() does not notice a buffered write that failed (a full disk): the
    // flush must, or a truncated file would replace the complete one.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failed(file, errno);
    if (!file.commit())
        return failed(file, errno);
    return true;
}

bool writeLines(const QString &path, const QStringList &lines)
{
    return writeBytes(path, encodeLines(lines));
}

} // namespace textfile
