#include "ShortenedPath.h"

namespace {

const QString Ellipsis = QStringLiteral("...");

} // namespace

QString shortenPathToWidth(const QString &path, int maxWidth, const TextWidth &widthOf)
{
    const auto fits = [&](const QString &text) { return widthOf(text) <= maxWidth; };
    if (path.isEmpty())
        return {};
    if (fits(path))
        return path;

    const bool windowsPath = path.contains(QLatin1Char('\\'));
    const QChar separator = windowsPath ? QLatin1Char('\\') : QLatin1Char('/');

    // A drive path never starts with its separator, so its first character is not
    // searched; a "/" path does, and a separator there is the root directory.
    const qsizetype last = path.lastIndexOf(separator);
    const qsizetype lowest = windowsPath ? 1 : 0;
    const bool found = last >= lowest;
    const qsizetype position = found ? last : 0;
    const QString name = found ? path.mid(last + 1) : path;

    bool inRoot = false;
    if (!found)
        inRoot = path.front() == QLatin1Char(':');
    else if (position > 0)
        inRoot = path.at(position - 1) == QLatin1Char(':');
    else
        inRoot = true; // "/" first: the root directory

    QString text = inRoot ? path : path.left(3) + QStringLiteral(" ...") + separator + name;
    if (fits(text))
        return text;

    text += Ellipsis;
    while (!fits(text) && text.size() > Ellipsis.size()) {
        text.chop(Ellipsis.size() + 1);
        text += Ellipsis;
    }
    return text;
}
