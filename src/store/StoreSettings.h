#pragma once

#include <QString>
#include <QUuid>

// The station as the store names it: an id made at its first start and kept, and a
// name the lab chooses (the computer's name until then).
struct StationIdentity {
    QUuid id;
    QString name;
};

// The store's part of Station.ini:
//   [station]  id=…  name=…
//   [store]    archive=true|false   url=postgresql://user@host:port/db
struct StoreSettings {
    QString archivePath; // the local SQLite file
    bool keepArchive = true; // false: the file keeps only what waits for the database
    QString databaseUrl; // empty: no lab database
    StationIdentity station;
    // Station.ini could not be read (the defaults are used) or written: the id lasts
    // this run only.
    QString problem;

    // The store is off when there is neither an archive to keep nor a database to feed.
    bool storeOn() const { return keepArchive || !databaseUrl.isEmpty(); }
};

constexpr const char *StationIniName = "Station.ini";
constexpr const char *ArchiveFileName = "archive.sqlite";

// Reads Station.ini in the station's directory, and on the first start writes the
// station's new id and name into it.
StoreSettings loadStoreSettings(const QString &stationDirectory);

// Where a report reads tests by default: the lab's database that Station.ini names,
// else the station's archive. Reads only; makes no id. Empty, and `problem` says
// why, when Station.ini is there but cannot be read.
QString defaultStoreLocation(const QString &stationDirectory, QString *problem = nullptr);
