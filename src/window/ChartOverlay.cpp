#include "ChartOverlay.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPen>

namespace {

// Above the curves and the axes' grid.
constexpr qreal OverlayZ = 100;
constexpr qreal HoverRadius = 4;
constexpr qreal LabelPadding = 3;

const std::array<QColor, 2> CursorColours{QColor(255, 64, 64), QColor(64, 160, 255)};

} // namespace

QString ChartOverlay::helpText()
{
    return QCoreApplication::translate("ChartOverlay",
        "Колесо мыши: масштаб по времени, Ctrl+колесо: по напряжению\n"
        "Перетаскивание левой кнопкой: сдвиг; рамка правой кнопкой: увеличить\n"
        "Двойной щелчок или Home: автоматический масштаб\n"
        "Стрелки: сдвиг, + и -: масштаб по времени (с Ctrl: по напряжению)\n"
        "Shift+щелчок: курсор A, Ctrl+щелчок: курсор B, Delete: убрать курсоры");
}

ChartOverlay::ChartOverlay(QGraphicsItem *chart)
    : m_hover(new QGraphicsEllipseItem(chart)),
      m_label(new QGraphicsRectItem(chart)),
      m_text(new QGraphicsSimpleTextItem(m_label))
{
    m_hover->setRect(-HoverRadius, -HoverRadius, 2 * HoverRadius, 2 * HoverRadius);
    m_hover->setBrush(Qt::NoBrush);
    m_hover->setZValue(OverlayZ + 1);
    m_hover->hide();
    for (int i : {A, B}) {
        m_cursorLines[i] = new QGraphicsLineItem(chart);
        m_cursorLines[i]->setPen(QPen(CursorColours[i], 1, Qt::DashLine));
        m_cursorLines[i]->setZValue(OverlayZ);
        m_cursorLines[i]->hide();
        m_cursorNames[i] = new QGraphicsSimpleTextItem(i == A ? QStringLiteral("A") : QStringLiteral("B"), chart);
        m_cursorNames[i]->setBrush(CursorColours[i]);
        QFont bold = m_cursorNames[i]->font();
        bold.setBold(true);
        m_cursorNames[i]->setFont(bold);
        m_cursorNames[i]->setZValue(OverlayZ);
        m_cursorNames[i]->hide();
    }
    // A tooltip's look, so it reads on any background the operator chose.
    m_label->setBrush(QColor(255, 255, 225));
    m_label->setPen(QPen(Qt::black, 1));
    m_label->setZValue(OverlayZ + 2);
    m_label->setToolTip(helpText());
    m_label->hide();
    m_text->setBrush(Qt::black);
    m_text->setPos(LabelPadding, LabelPadding - 1);
    setBackground(Qt::black);
}

void ChartOverlay::setBackground(const QColor &backWall)
{
    const QColor mark = backWall.lightness() < 128 ? Qt::white : Qt::black;
    m_hover->setPen(QPen(mark, 2));
}

void ChartOverlay::showHover(std::optional<QPointF> at)
{
    m_hover->setVisible(bool(at));
    if (at)
        m_hover->setPos(*at);
}

void ChartOverlay::showCursor(Cursor which, std::optional<qreal> x, const QRectF &plot)
{
    const bool shown = x && *x >= plot.left() - 0.5 && *x <= plot.right() + 0.5;
    m_cursorLines[which]->setVisible(shown);
    m_cursorNames[which]->setVisible(shown);
    if (!shown)
        return;
    m_cursorLines[which]->setLine(*x, plot.top(), *x, plot.bottom());
    const QRectF name = m_cursorNames[which]->boundingRect();
    // Right of the line, at the bottom, where the readout label is not.
    qreal left = *x + 2;
    if (left + name.width() > plot.right())
        left = *x - 2 - name.width();
    m_cursorNames[which]->setPos(left, plot.bottom() - name.height() - 1);
}

void ChartOverlay::showReadout(const QStringList &lines, const QRectF &plot)
{
    m_lines = lines;
    m_label->setVisible(!lines.isEmpty());
    if (lines.isEmpty())
        return;
    m_text->setText(lines.join(u'\n'));
    const QRectF text = m_text->boundingRect();
    m_label->setRect(0, 0, text.width() + 2 * LabelPadding, text.height() + 2 * LabelPadding - 2);
    m_label->setPos(plot.left() + 4, plot.top() + 4);
}
