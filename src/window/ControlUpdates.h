#pragma once

#include "panel/PanelRefresh.h"

class QLabel;
class QProgressBar;
class QWidget;

// Puts a panel value onto a control, touching it only where the value differs:
// the panel refresh runs 5 times a second and most passes change nothing.
namespace put {

void text(QLabel *label, const QString &text);
// The text, and the colour when the view names one.
void label(QLabel *label, const LabelView &view);
// Labels show colour in their window text, edit fields in their text; the
// disabled look stays the style's.
void textColour(QWidget *control, const Rgb &colour);
// The control's own setting, whatever its parents are.
void enabled(QWidget *control, bool enabled);
void progress(QProgressBar *bar, int value);
void toolTip(QWidget *control, const QString &tip);

} // namespace put
