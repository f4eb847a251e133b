/*
 * Turns one status value into the label's few words and the tooltip's sentence. In both functions
 * the order of the checks is the priority: the first state that matches decides the text, and
 * later fields are not looked at. Neither function keeps state, so equal statuses give equal texts
 * in a given language.
 */
#include "StoreStatus.h"

#include <QCoreApplication>

QString storeLabelText(const StoreStatus &status)
{
    using Database = StoreStatus::Database;
    if (status.archive == StoreStatus::Archive::Failing)
        return QCoreApplication::translate("StoreStatus", "Архив: ошибка");
    if (status.database == Database::Off) {
        return status.archive == StoreStatus::Archive::Off ? QCoreApplication::translate("StoreStatus", "Архив: выкл.")
                                                           : QCoreApplication::translate("StoreStatus", "Архив: вкл.");
    }
    if (status.database == Database::Refused)
        return QCoreApplication::translate("StoreStatus", "База: отказ");
    // A backlog hides the connection state: with 12 waiting, Connecting, Connected and Unreachable
    // read the same.
    if (status.waiting > 0)
        return QCoreApplication::translate("StoreStatus", "База: ждут %1").arg(status.waiting);
    switch (status.database) {
    case Database::Connected: return QCoreApplication::translate("StoreStatus", "База: на связи");
    case Database::Connecting: return QCoreApplication::translate("StoreStatus", "База: подкл.");
    default: break;
    }
    // Unreachable ends here, since Off and Refused have returned above.
    return QCoreApplication::translate("StoreStatus", "База: нет связи");
}

QString storeLabelTooltip(const StoreStatus &status)
{
    using Database = StoreStatus::Database;
    // A concrete reason outranks the general sentences, whatever the two states are.
    if (!status.problem.isEmpty())
        return status.problem;
    if (status.archive == StoreStatus::Archive::Failing)
        return QCoreApplication::translate(
            "StoreStatus", "Архив станции не удаётся записать; файл результатов пишется");
    switch (status.database) {
    case Database::Off:
        return status.archive == StoreStatus::Archive::Off
            ? QCoreApplication::translate(
                  "StoreStatus", "Архив станции и база данных лаборатории выключены (Station.ini, [store])")
            : QCoreApplication::translate("StoreStatus", "Испытания и измерения пишутся в архив станции");
    case Database::Connecting:
        return QCoreApplication::translate("StoreStatus", "Подключение к базе данных лаборатории");
    case Database::Refused:
        return QCoreApplication::translate("StoreStatus", "База данных лаборатории не используется");
    case Database::Connected:
    // These two share the ending that tells about the backlog, so they leave the switch together.
    case Database::Unreachable: break;
    }
    const QString connection = status.database == Database::Connected
        ? QCoreApplication::translate("StoreStatus", "База данных лаборатории на связи")
        : QCoreApplication::translate("StoreStatus", "Нет связи с базой данных лаборатории");
    // Zero waiting means the database has everything even while it is out of reach.
    if (status.waiting == 0)
        return connection + QCoreApplication::translate("StoreStatus", ": в ней все измерения");
    return connection +
        QCoreApplication::translate("StoreStatus", ": %1 изм. ждут в архиве станции").arg(status.waiting);
}
