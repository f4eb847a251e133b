#pragma once

#include "results/ResultsFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The data a report is made of, traced to its bytes: the results file's lines with
// the file's name, size and SHA-256, so a CSV or a report names exactly what it shows.
struct ResultsSource {
    QString fileName; // the name alone, without folders
    QByteArray sha256; // lowercase hex of the bytes below
    qint64 size = 0; // bytes
    QString encoding; // "windows-1251" as the station writes, or "UTF-8" when re-saved so
    QStringList lines;
};

enum class SourceProblem {
    None,
    CannotRead, // missing, not a file, no permission, an error while reading
    TooLarge, // larger than any results file can grow
    Binary, // holds NUL bytes: no text file at all
};

struct SourceReading {
    std::optional<ResultsSource> source;
    SourceProblem problem = SourceProblem::None;
    QString reason; // why it could not be read, where the file system said
};

// The station's own cap on a results file (two decades of one measurement a minute):
// what the station would not load is no results file for a report either, and a
// report of it would need some six times its size in memory.
inline constexpr qint64 MaximumResultsFileSize = ResultsFile::MaxFileBytes;

SourceReading readResultsSource(const QString &path);

// The file's bytes: Windows-1251 as the station writes them, or UTF-8 when they are
// valid UTF-8 holding more than ASCII (a Windows-1251 Russian text practically never is).
ResultsSource resultsSourceFromBytes(const QString &fileName, const QByteArray &bytes);

// The log on screen as the station would write it to its file: the hash is the
// results file's own while the log is what the file holds.
ResultsSource resultsSourceFromLog(const QStringList &lines, const QString &fileName);
