#include "MakerMarkOrnament.h"

#include "panel/MakerMarkLines.h"

#include <QEvent>
#include <QPainter>

MakerMarkOrnament::MakerMarkOrnament(QWidget *markLabel) : QWidget(markLabel->parentWidget()), m_mark(markLabel)
{
    setObjectName(QStringLiteral("MakerMarkOrnament"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    markLabel->installEventFilter(this);
    place();
    show();
}

void MakerMarkOrnament::place()
{
    if (!m_mark)
        return;
    const QPoint corner = m_mark->geometry().topLeft();
    setGeometry(makerMarkBounds(corner.x(), corner.y()));
    raise();
}

bool MakerMarkOrnament::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mark && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QWidget::eventFilter(watched, event);
}

void MakerMarkOrnament::paintEvent(QPaintEvent *)
{
    if (!m_mark)
        return;
    const QPoint corner = m_mark->geometry().topLeft();
    QPainter painter(this);
    // Flat caps leave each line's last point unpainted.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    painter.translate(-pos());
    for (const auto &line : makerMarkPolylines(corner.x(), corner.y()))
        painter.drawPolyline(line.constData(), int(line.size()));
}
