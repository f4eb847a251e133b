#include "SwitchRow.h"

#include "ControlUpdates.h"

#include <QLabel>
#include <QPushButton>

void SwitchRow::show(const SwitchView &view) const
{
    const auto &[stateLabel, onEnabled, offEnabled] = view;
    put::label(state, stateLabel);
    put::enabled(on, onEnabled);
    put::enabled(off, offEnabled);
}
