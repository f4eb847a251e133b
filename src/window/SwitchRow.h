#pragma once

#include "panel/PanelRefresh.h"

class QLabel;
class QPushButton;

// A state label with its "Включить" and "Отключить" buttons: the measuring switch
// and each divider.
struct SwitchRow {
    QLabel *state = nullptr;
    QPushButton *on = nullptr;
    QPushButton *off = nullptr;
    void show(const SwitchView &view) const;
};
