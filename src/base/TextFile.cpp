#include "TextFile.h"

#include "AtomicFile.h"
#include "SystemFile.h"

#include <QFile>
#include <QFileInfo>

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

QString ReadFailure::reason() const
{
    switch (problem) {
    case ReadProblem::None: return {};
    case ReadProblem::Missing: return QStringLiteral("файла нет");
    case ReadProblem::Fifo: return QStringLiteral("это канал FIFO, а не обычный файл; читается только обычный файл");
    case ReadProblem::CharacterDevice:
        return QStringLiteral("это символьное устройство, а не обычный файл; читается только обычный файл");
    case ReadProblem::BlockDevice:
        return QStringLiteral("это блочное устройство, а не обычный файл; читается только обычный файл");
    case ReadProblem::Socket: return QStringLiteral("это сокет, а не обычный файл; читается только обычный файл");
    case ReadProblem::Directory: return QStringLiteral("это каталог, а не обычный файл; читается только обычный файл");
    case ReadProblem::NotRegular: return QStringLiteral("это не обычный файл; читается только обычный файл");
    case ReadProblem::TooLarge: return QStringLiteral("файл больше %1 байт").arg(maxBytes);
    case ReadProblem::Unreadable:
        return detail.isEmpty() ? QStringLiteral("не читается") : QStringLiteral("не читается: %1").arg(detail);
    }
    return {};
}

std::optional<QByteArray> readBytes(const QString &path, qint64 maxBytes, ReadFailure *failure)
{
    ReadFailure found;
    found.maxBytes = maxBytes;
    std::optional<QByteArray> bytes = systemfile::readRegularFile(path, maxBytes, found);
    if (failure)
        *failure = bytes ? ReadFailure{} : found;
    return bytes;
}

std::optional<QStringList> readLines(const QString &path, qint64 maxBytes, ReadFailure *failure)
{
    const std::optional<QByteArray> bytes = readBytes(path, maxBytes, failure);
    if (!bytes)
        return std::nullopt;
    return decodeLines(*bytes);
}

bool writeBytes(const QString &path, const QByteArray &bytes, FileWriteError *error)
{
    return writeFileAtomically(path, bytes, error, AtomicFile::Fallback::InPlaceWhereFolderRefuses);
}

bool writeLines(const QString &path, const QStringList &lines, FileWriteError *error)
{
    return writeBytes(path, encodeLines(lines), error);
}

} // namespace textfile
