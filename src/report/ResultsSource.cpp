#include "ResultsSource.h"

#include "base/TextFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Windows1251 = QStringLiteral("windows-1251");
const QString Utf8 = QStringLiteral("UTF-8");

bool holdsNonAscii(const QByteArray &bytes)
{
    // char may be signed, and a byte such as 0xE0 would then be negative and never reach 0x80; the
    // cast prevents that.
    return std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; });
}

// Valid UTF-8 with more than ASCII in it; a Windows-1251 Russian text fails at its
// first letter, so the check costs nothing on the station's own files.
bool isUtf8Text(const QByteArray &bytes)
{
    // Pure ASCII is valid UTF-8 too, but it is left to the Windows-1251 branch and its label.
    return QByteArrayView(bytes).isValidUtf8() && holdsNonAscii(bytes);
}

QString fromUtf8(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in place would become part of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

ResultsSource resultsSourceFromBytes(const QString &fileName, const QByteArray &bytes)
{
    ResultsSource source;
    source.fileName = QFileInfo(fileName).fileName();
    // Hash and size are of the raw bytes, before decoding, so they match the file on disk.
    source.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    source.size = bytes.size();
    source.encoding = Windows1251;
    if (isUtf8Text(bytes)) {
        source.encoding = Utf8;
        source.lines = textfile::splitLines(fromUtf8(bytes));
        return source;
    }
    source.lines = textfile::decodeLines(bytes);
    return source;
}

ResultsSource resultsSourceFromLog(const QStringList &lines, const QString &fileName)
{
    // The encoded bytes serve only the hash and the size; the lines are kept as given.
    const QByteArray bytes = textfile::encodeLines(lines);
    ResultsSource source;
    source.fileName = QFileInfo(fileName).fileName();
    source.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    source.size = bytes.size();
    source.encoding = Windows1251;
    source.lines = lines;
    return source;
}

SourceReading readResultsSource(const QString &path)
{
    // One read gives both the lines and the hash, so the hash is of what was read. A
    // FIFO or a device is refused before it is read, a file above the cap by its size.
    textfile::ReadFailure failure;
    const std::optional<QByteArray> bytes = textfile::readBytes(path, MaximumResultsFileSize, &failure);
    if (!bytes) {
        const SourceProblem problem =
            failure.problem == textfile::ReadProblem::TooLarge ? SourceProblem::TooLarge : SourceProblem::CannotRead;
        return {std::nullopt, problem, failure.reason()};
    }
    if (bytes->contains('\0'))
        return {std::nullopt, SourceProblem::Binary, {}};
    return {resultsSourceFromBytes(path, *bytes), SourceProblem::None, {}};
}
