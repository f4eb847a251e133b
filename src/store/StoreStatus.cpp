#include "StoreStatus.h"

QString storeLabelText(const StoreStatus &status)
{
    using Database = StoreStatus::Database;
    if (status.archive == StoreStatus::Archive::Failing)
        return QStringLiteral("Архив: ошибка записи");
    if (status.database == Database::Off) {
        return status.archive == StoreStatus::Archive::Off ? QStringLiteral("Архив: выкл.")
                                                           : QStringLiteral("Архив: вкл.");
    }
    if (status.database == Database::Refused)
        return QStringLiteral("База: отказ");
    if (status.waiting > 0)
        return QStringLiteral("База: ждут %1").arg(status.waiting);
    switch (status.database) {
    case Database::Connected: return QStringLiteral("База: на связи");
    case Database::Connecting: return QStringLiteral("База: подключение");
    default: break;
    }
    return QStringLiteral("База: нет связи");
}
