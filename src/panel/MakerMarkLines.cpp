/*
 * Keeps the lines as fixed offsets from one corner and takes their bounding rectangle from the
 * same points, so a changed point alters both together.
 */
#include "MakerMarkLines.h"

QList<QList<QPoint>> makerMarkPolylines(int left, int top)
{
    const auto at = [&](int dx, int dy) { return QPoint(left + dx, top + dy); };
    return {
        {at(1, 3), at(54, 3)}, // under both parts of the mark
        {at(19, 3), at(19, 11)}, // between them
        {at(-1, 10), at(-1, -2), at(-6, -2), at(-8, 0), at(-8, 3), at(-6, 5), at(-1, 5)},
        {at(-4, 5), at(-7, 8), at(-3, 8), at(-9, 14)},
        {at(-7, 12), at(-7, 10)},
        {at(-7, 12), at(-5, 12)},
    };
}

QRect makerMarkBounds(int left, int top)
{
    QRect bounds;
    // united() ignores a null rectangle, so a point enters as one pixel.
    for (const auto &line : makerMarkPolylines(left, top))
        for (const QPoint &point : line)
            bounds = bounds.united(QRect(point, QSize(1, 1)));
    return bounds;
}
