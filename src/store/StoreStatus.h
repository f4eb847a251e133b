#pragma once

#include <QString>
#include <QtGlobal>

// The store's state for the window's one small label and its tooltip.
struct StoreStatus {
    enum class Archive { Off, Writing, Failing };
    enum class Database { Off, Connecting, Connected, Unreachable, Refused };

    Archive archive = Archive::Off;
    Database database = Database::Off;
    qint64 waiting = 0; // measurements not yet in the lab's database
    QString problem; // why the archive fails or the database is not used; empty when all is well

    friend bool operator==(const StoreStatus &, const StoreStatus &) = default;
};

// "Архив: вкл.", "База: на связи", "База: ждут 12", "База: нет связи", ...
QString storeLabelText(const StoreStatus &status);
// The label's tooltip: the problem, or what the label's words mean.
QString storeLabelTooltip(const StoreStatus &status);
