#pragma once

#include "panel/PanelRefresh.h"

#include <QCoreApplication>

class QLabel;
class QWidget;

// The labels along the window's bottom edge: the link, the Object's voltage, the
// instrument's mode, and the maker's mark with its drawing.
class StatusLine {
    Q_DECLARE_TR_FUNCTIONS(StatusLine)

public:
    static constexpr int Y = 543;
    static constexpr int RateX = 434;
    static constexpr int RateWidth = 72;

    explicit StatusLine(QWidget *window);

    // The mode as it stands: an unknown mode code keeps it.
    LabelView mode() const;

    void showPanel(const StatusLineView &view);
    // The self-discharge rate beside the voltage and the mode, in `colour` (a final
    // verdict's); empty hides it.
    void showRate(const QString &rate, const Rgb &colour = {0, 0, 0});

private:
    QLabel *m_link;
    QLabel *m_voltage;
    QLabel *m_mode;
    QLabel *m_rate;
};
