#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The six black lines beside the maker's mark, in the window's coordinates, for
// the mark's first label at left edge `left` and top edge `top`. Each polyline is
// drawn from point to point, its last point left unpainted.
QList<QList<QPoint>> makerMarkPolylines(int left, int top);

// The smallest rectangle that holds every point of the polylines.
QRect makerMarkBounds(int left, int top);
