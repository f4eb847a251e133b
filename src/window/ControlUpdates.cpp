#include "ControlUpdates.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace put {

void text(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void label(QLabel *label, const LabelView &view)
{
    text(label, view.text);
    if (view.colour)
        textColour(label, *view.colour);
}

void textColour(QWidget *control, const Rgb &colour)
{
    const QPalette::ColorRole role = qobject_cast<const QLineEdit *>(control) ? QPalette::Text : QPalette::WindowText;
    const QColor wanted(colour.red, colour.green, colour.blue);
    QPalette palette = control->palette();
    if (palette.color(QPalette::Active, role) == wanted && palette.color(QPalette::Inactive, role) == wanted)
        return;
    palette.setColor(QPalette::Active, role, wanted);
    palette.setColor(QPalette::Inactive, role, wanted);
    control->setPalette(palette);
}

void enabled(QWidget *control, bool enabled)
{
    // WA_ForceDisabled is set exactly when the control itself was disabled.
    if (control->testAttribute(Qt::WA_ForceDisabled) == enabled)
        control->setEnabled(enabled);
}

void toolTip(QWidget *control, const QString &tip)
{
    if (control->toolTip() != tip)
        control->setToolTip(tip);
}

void progress(QProgressBar *bar, int value)
{
    if (bar->value() != value)
        bar->setValue(value);
}

} // namespace put
