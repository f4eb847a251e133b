#include "TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace textfile {

namespace {
constexpr const char *CodePage = "windows-1251";
constexpr char Substitute = '\x1A'; // what the converter writes for an unmappable character
} // namespace

QByteArray toWindows1251(const QString &text)
{
    QStringEncoder encoder(CodePage);
    QByteArray bytes = encoder.encode(text);
    bytes.replace(Substitute, '?');
    return bytes;
}

QString fromWindows1251(const QByteArray &bytes)
{
    // The code page maps each byte to one character whatever stands around it, so
    // one pass through the converter fills a table; the converter itself is slow on
    // the megabytes of a long results file.
    static const std::array<char16_t, 256> table = [] {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QStringDecoder decoder(CodePage);
        const QString decoded = decoder.decode(all);
        Q_ASSERT(decoded.size() == 256);
        std::array<char16_t, 256> characters{};
        for (int b = 0; b < 256 && b < decoded.size(); ++b)
            characters[size_t(b)] = decoded.at(b).unicode();
        return characters;
    }();
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char byte : bytes)
        *out++ = table[uchar(byte)];
    return text;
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

QByteArray encodeLines(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(total);
    for (const QString &line : lines) {
        // Most lines of a long file are numbers: ASCII, which the code page keeps
        // byte for byte, so they skip the converter, which is slow on megabytes.
        // A literal substitute character goes through it to become "?" as before.
        const qsizetype start = bytes.size();
        bytes.resize(start + line.size());
        char *out = bytes.data() + start;
        bool ascii = true;
        for (const QChar c : line) {
            if (c.unicode() >= 0x80 || c.unicode() == Substitute) {
                ascii = false;
                break;
            }
            *out++ = char(c.unicode());
        }
        if (!ascii) {
            bytes.truncate(start);
            bytes += toWindows1251(line);
        }
        bytes += "\r\n";
    }
    return bytes;
}

QStringList decodeLines(const QByteArray &bytes)
{
    return splitLines(fromWindows1251(bytes));
}

std::optional<QStringList> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeLines(bytes);
}

bool writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encodeLines(lines);
    // commit() does not notice a buffered write that failed (a full disk): the
    // flush must, or a truncated file would replace the complete one.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return file.commit();
}

} // namespace textfile
