#pragma once

#include <QString>
#include <QStringList>

// The 17 lines of Settings.bin as the window writes them, with the fields a test cares about.
inline QStringList settingsLines(const QString &address, bool autoConnect, const QString &resultsFile = QString(),
    const QString &objectName = QString())
{
    return {address, autoConnect ? QStringLiteral("1") : QStringLiteral("0"), "0", "1", "1", "2", "0", "0", "8421504",
        "65280", resultsFile, "1", "1", "1", "1", "1", objectName};
}
