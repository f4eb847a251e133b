#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// What `station` is asked to do. Nothing here touches a file: a bad command line
// is refused before the station reads or writes anything.
struct StationOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    QString directory; // for Settings.bin and the rest; empty: the current directory
    QString language; // "ru" or "en"; empty: as Station.ini says, else Russian
    QString error; // not empty: the command line is refused with this
};

// `arguments` without the program's name.
StationOptions parseStationCommandLine(const QStringList &arguments);

QString stationUsage();

// The window's language: --lang, else `language=` in Station.ini in the current
// directory, else Russian. Only "ru" and "en" exist; anything else reads as Russian.
QString stationLanguage(const StationOptions &options);

// What every form of the station does first with its options: refuses a bad command
// line (2), answers --help and --version (0), moves into --dir, creating it, and
// refuses a working directory that is gone (1). Empty: go on and start.
std::optional<int> settleStationOptions(const StationOptions &options, QTextStream &out, QTextStream &err);
