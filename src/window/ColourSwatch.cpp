#include "ColourSwatch.h"

#include <QMouseEvent>

ColourSwatch::ColourSwatch(QWidget *parent) : QFrame(parent)
{
    resize(Side, Side);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void ColourSwatch::setColour(const Rgb &rgb)
{
    const QColor wanted(rgb.red, rgb.green, rgb.blue);
    if (colour() == wanted)
        return;
    QPalette shown = palette();
    shown.setColor(QPalette::Window, wanted);
    setPalette(shown);
}

QColor ColourSwatch::colour() const
{
    return palette().color(QPalette::Window);
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that leaves the panel before release is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}
