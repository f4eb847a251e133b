#pragma once

#include "StationTime.h"

#include "store/StoreReader.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What `station-report` is asked to do, read from its command line. A command line
// it does not understand is refused here, before any file is written; beyond reading
// it only looks at what the paths name (an output that is the input, the station's
// directory and its Station.ini for the store).
struct ReportOptions {
    enum class Command {
        Refused, // `error` says why; exit 2
        Help,
        Version,
        ResultsFile, // a results file to CSV, JSON and PDF
        List, // --list: the store's tests
        StoredTest, // --test UUID: one of them to CSV, JSON and PDF
    };
    Command command = Command::Refused;
    QString error;

    QString input; // the results file
    std::optional<QString> csv; // the outputs asked for
    std::optional<QString> json;
    std::optional<QString> pdf;
    QLocale locale; // how the file writes its dates and how the report shows numbers
    StationZone zone = StationZone::system();

    QString stationDirectory; // its Station.ini: the store, the analysis window and limits
    QString storeLocation; // a PostgreSQL URL or an archive's path
    TestListFilter filter; // --object, --since
    QUuid test;
};

// `arguments` with the program's name first, as QCoreApplication gives them.
ReportOptions parseReportCommandLine(const QStringList &arguments);

// --help's text.
QString reportUsage();

// "«path»" with the platform's separators, as every message names a file.
QString shownPath(const QString &path);
