#pragma once

#include <QString>

#include <functional>

// Width in pixels of a text drawn in the label's font.
using TextWidth = std::function<int(const QString &)>;

// The results file's path as it fits a label of `maxWidth` pixels: whole when it
// fits, else the first three characters, " ...\" and the file name, else cut and
// ended with "...". Paths with "/" separators are shortened the same way, with "/".
QString shortenPathToWidth(const QString &path, int maxWidth, const TextWidth &widthOf);
