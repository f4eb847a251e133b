#pragma once

#include "panel/PanelRefresh.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

struct StationState;

// Carries a panel pass between the window and RefreshPanel: reads the operator's
// fields into PanelInputs and puts a PanelView back onto the controls, all found by
// object name under the window. Sets only what differs, since it runs 5 times a
// second; a control that is missing is passed over.
class PanelApplier {
public:
    explicit PanelApplier(QWidget *window);

    // Everything RefreshPanel reads from the window; pcAddress is left to the caller.
    PanelInputs readInputs() const;

    void apply(const PanelView &view);

    // Widths in the font of LabelSelfRezFile, as the results file path is fitted to it.
    TextWidth resultsLabelWidth() const;

    // One whole pass: read the fields, compute, apply. Returns what was applied.
    PanelView refresh(StationState &state, const AccessCheck &holdsAccessCode, const QString &pcAddress);

private:
    template<typename Control> Control *find(const QString &name) const;

    QPointer<QWidget> m_window;
    mutable QHash<QString, QPointer<QObject>> m_found;
};

// The same as PanelApplier(window).apply(view), for a single use.
void applyPanelView(QWidget *window, const PanelView &view);
