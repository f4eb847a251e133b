/*
 * Reads the archive path, the store switches and the station's identity from one ini file in the
 * directory the caller names. Loading fills gaps in the identity and writes them back, while the
 * location lookup opens the same file as const and leaves it alone. Both trim the database URL, so
 * a blank value counts as no database.
 */
#include "StoreSettings.h"

#include <QDir>
#include <QSettings>
#include <QSysInfo>

StoreSettings loadStoreSettings(const QString &stationDirectory)
{
    const QDir directory(stationDirectory);
    QSettings ini(directory.filePath(QString::fromLatin1(StationIniName)), QSettings::IniFormat);

    StoreSettings settings;
    settings.archivePath = directory.filePath(QString::fromLatin1(ArchiveFileName));
    settings.keepArchive = ini.value(QStringLiteral("store/archive"), true).toBool();
    settings.databaseUrl = ini.value(QStringLiteral("store/url")).toString().trimmed();

    // Missing or malformed text gives a null id, so both cases lead to a new one below.
    settings.station.id = QUuid::fromString(ini.value(QStringLiteral("station/id")).toString());
    settings.station.name = ini.value(QStringLiteral("station/name")).toString().trimmed();
    // Must be taken before the branches below fill the gaps.
    const bool madeNow = settings.station.id.isNull() || settings.station.name.isEmpty();
    if (settings.station.id.isNull()) {
        settings.station.id = QUuid::createUuid();
        ini.setValue(QStringLiteral("station/id"), settings.station.id.toString(QUuid::WithoutBraces));
    }
    if (settings.station.name.isEmpty()) {
        settings.station.name = QSysInfo::machineHostName();
        ini.setValue(QStringLiteral("station/name"), settings.station.name);
    }
    if (madeNow) {
        // setValue() only changes memory; the explicit sync makes status() tell about this write.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            settings.problem = QStringLiteral("Файл %1 не удалось записать: номер станции не сохранён")
                                   .arg(QString::fromLatin1(StationIniName));
        }
    }
    return settings;
}

QString defaultStoreLocation(const QString &stationDirectory)
{
    const QDir directory(stationDirectory);
    const QSettings ini(directory.filePath(QString::fromLatin1(StationIniName)), QSettings::IniFormat);
    const QString url = ini.value(QStringLiteral("store/url")).toString().trimmed();
    return url.isEmpty() ? directory.filePath(QString::fromLatin1(ArchiveFileName)) : url;
}
