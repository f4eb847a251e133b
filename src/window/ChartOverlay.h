#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <array>
#include <optional>

class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;

// What the chart draws over its curves: the mark on the measurement under the
// pointer, the two cursors A and B, and the small label with their readings. Items of
// the chart's scene, so a picture of the chart holds them.
class ChartOverlay {
public:
    enum Cursor { A, B };

    explicit ChartOverlay(QGraphicsItem *chart);

    // The mark stands out from the plot's background.
    void setBackground(const QColor &backWall);
    // Scene positions; empty hides.
    void showHover(std::optional<QPointF> at);
    void showCursor(Cursor which, std::optional<qreal> x, const QRectF &plot);
    // One line each, in the plot's top left corner; none hides the label.
    void showReadout(const QStringList &lines, const QRectF &plot);

    QStringList readout() const { return m_lines; }

    // The mouse and keys, for a tooltip.
    static QString helpText();

private:
    QGraphicsEllipseItem *m_hover;
    std::array<QGraphicsLineItem *, 2> m_cursorLines{};
    std::array<QGraphicsSimpleTextItem *, 2> m_cursorNames{};
    QGraphicsRectItem *m_label;
    QGraphicsSimpleTextItem *m_text;
    QStringList m_lines;
};
