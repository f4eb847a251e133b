#pragma once

#include "store/StationStore.h"
#include "store/StoreSettings.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What the store's tests share: settings for a station in a directory, a test and its
// measurements as the session would report them, and a look into an archive that
// goes around the store.
namespace storetest {

StoreSettings stationSettings(const QString &directory, const QString &databaseUrl = QString(),
    const QString &stationName = QStringLiteral("Стенд 1"));

TestStart testStart(const QString &objectName, const QString &resultsFile);

// The n-th measurement of a test stored every minute, with a voltage falling from 12.8 V.
MeasurementRecord measurement(int index);
// Its voltage alone, for comparing with what a database holds.
double voltsOf(int index);
// A test whose instrument restarted after `before` measurements: its clock back at 0,
// the same times again with other voltages, `after` of them.
QList<MeasurementRecord> restartedRun(int before, int after);

// Rows of an SQL query on an archive file, opened beside the store's own connections.
std::optional<QList<QVariantList>> archiveRows(const QString &path, const QString &sql);
// The measurements an archive holds; -1 when it cannot be read.
qsizetype measurementsInArchive(const QString &path);

// Everything a store reports, as it arrives on the test's thread.
class StoreWatch : public QObject {
public:
    explicit StoreWatch(StationStore &store);
    QStringList events;
    StoreStatus status;
    bool eventContains(const QString &part) const;
};

} // namespace storetest
