#include "StoreStatus.h"

QString storeLabelText(const StoreStatus &status)
{
    using Database = StoreStatus::Database;
    if (status.archive == StoreStatus::Archive::Failing)
        return QStringLiteral("Архив: ошибка");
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
    case Database::Connecting: return QStringLiteral("База: подкл.");
    default: break;
    }
    return QStringLiteral("База: нет связи");
}

QString storeLabelTooltip(const StoreStatus &status)
{
    using Database = StoreStatus::Database;
    if (!status.problem.isEmpty())
        return status.problem;
    if (status.archive == StoreStatus::Archive::Failing)
        return QStringLiteral("Архив станции не удаётся записать; файл результатов пишется");
    switch (status.database) {
    case Database::Off:
        return status.archive == StoreStatus::Archive::Off
            ? QStringLiteral("Архив станции и база данных лаборатории выключены (Station.ini, [store])")
            : QStringLiteral("Испытания и измерения пишутся в архив станции");
    case Database::Connecting: return QStringLiteral("Подключение к базе данных лаборатории");
    case Database::Refused: return QStringLiteral("База данных лаборатории не используется");
    case Database::Connected:
    case Database::Unreachable: break;
    }
    const QString connection = status.database == Database::Connected
        ? QStringLiteral("База данных лаборатории на связи")
        : QStringLiteral("Нет связи с базой данных лаборатории");
    if (status.waiting == 0)
        return connection + QStringLiteral(": в ней все измерения");
    return connection + QStringLiteral(": %1 изм. ждут в архиве станции").arg(status.waiting);
}
