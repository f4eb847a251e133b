#include "StoreSettings.h"

#include "base/IniFile.h"

#include <QDir>
#include <QSettings>
#include <QSysInfo>

StoreSettings loadStoreSettings(const QString &stationDirectory)
{
    const QDir directory(stationDirectory);
    const QString iniPath = directory.filePath(QString::fromLatin1(StationIniName));
    IniFile file(iniPath);
    const QSettings &ini = file.settings();

    StoreSettings settings;
    settings.archivePath = directory.filePath(QString::fromLatin1(ArchiveFileName));
    settings.keepArchive = ini.value(QStringLiteral("store/archive"), true).toBool();
    settings.databaseUrl = ini.value(QStringLiteral("store/url")).toString().trimmed();

    settings.station.id = QUuid::fromString(ini.value(QStringLiteral("station/id")).toString());
    settings.station.name = ini.value(QStringLiteral("station/name")).toString().trimmed();
    const bool madeNow = settings.station.id.isNull() || settings.station.name.isEmpty();
    if (settings.station.id.isNull())
        settings.station.id = QUuid::createUuid();
    if (settings.station.name.isEmpty())
        settings.station.name = QSysInfo::machineHostName();
    if (!file.readable()) {
        // Nothing is written over a file that could not be read.
        settings.problem =
            QStringLiteral("%1; хранилище: только архив станции, номер станции не сохранён").arg(file.problem());
        return settings;
    }
    if (madeNow) {
        const StationIdentity made = settings.station;
        QString error;
        const bool written = IniFile::update(
            iniPath,
            [&made](QSettings &changed) {
                if (QUuid::fromString(changed.value(QStringLiteral("station/id")).toString()).isNull())
                    changed.setValue(QStringLiteral("station/id"), made.id.toString(QUuid::WithoutBraces));
                if (changed.value(QStringLiteral("station/name")).toString().trimmed().isEmpty())
                    changed.setValue(QStringLiteral("station/name"), made.name);
            },
            &error);
        if (!written)
            settings.problem = QStringLiteral("Файл %1 не удалось записать: номер станции не сохранён (%2)")
                                   .arg(QString::fromLatin1(StationIniName), error);
    }
    return settings;
}

QString defaultStoreLocation(const QString &stationDirectory, QString *problem)
{
    const QDir directory(stationDirectory);
    IniFile file(directory.filePath(QString::fromLatin1(StationIniName)));
    if (!file.readable()) {
        if (problem)
            *problem = file.problem();
        return {};
    }
    const QString url = file.settings().value(QStringLiteral("store/url")).toString().trimmed();
    return url.isEmpty() ? directory.filePath(QString::fromLatin1(ArchiveFileName)) : url;
}
