#pragma once

#include "chart/ChartViewport.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <optional>
#include <vector>

// One drawing of the chart: what it shows and how it looks. The window, its picture
// and the PDF report fill one in and draw it with drawPlot.
class QPainter;
class QPaintDevice;

namespace plot {

struct Axis {
    chart::AxisRange range;
    double interval = 1.0; // labelled ticks on its multiples
    int minorTicks = 0; // between two labelled ticks, drawn as the dotted grid
    QString title;
    int decimals = 15; // at most, trailing zeros dropped
    friend bool operator==(const Axis &, const Axis &) = default;
};

struct Curve {
    QList<QPointF> points; // x on the time axis, y on the voltage axis, in time order
    QColor colour;
    double width = 1.0; // in the style's units
    Qt::PenStyle style = Qt::SolidLine;
    bool markers = false;
    QColor markerFill;
    // A step in x longer than this is drawn as a break in the line, not a straight segment.
    double longestStep = std::numeric_limits<double>::infinity();
    QString legend; // empty: not in the legend
    QString name; // what the station calls the curve
};

struct Frame {
    Axis time;
    Axis voltage;
    bool rightAxis = true; // the voltage axis on both sides
    QColor background = Qt::white;
    QColor grid = Qt::gray;
    std::vector<Curve> curves; // drawn in this order
    // The measurement under the pointer, the cursors' times, the readout's lines.
    std::optional<QPointF> hover;
    std::array<std::optional<double>, 2> cursors;
    QStringList readout;
    bool legend = false; // a box naming the curves that have a legend text
    QLocale locale;
};

// Sizes in the device's pixels: a screen's pixels, or a printer's dots.
struct Style {
    QFont labels;
    QFont titles;
    double unit = 1.0; // a curve's width 1 and a marker's size, in pixels
    double frameWidth = 2.0;
    double gridWidth = 1.0;
    double minorGridWidth = 1.0;
    double labelGap = 3.0; // between the plot, its labels and the titles
    double markerDiameter = 5.0;
    QColor frameColour = Qt::black;
    QColor text = Qt::black;
    bool smoothCurves = false; // antialiased: a print; a screen keeps its pixels crisp
    const QPaintDevice *device = nullptr; // where the fonts are measured; none: the screen
};

// The plot inside `area`, with room around it for the labels and the titles, on whole pixels.
QRectF plotArea(const QRectF &area, const Frame &frame, const Style &style);
// The widest voltage label the frame's axis has.
double voltageLabelWidth(const Frame &frame, const QFontMetricsF &metrics);

// An axis label: at most `decimals` decimals, the locale's separators, no trailing zeros.
QString axisLabel(double value, int decimals, const QLocale &locale);

// Where the readout and the legend stand: a corner of the plot their box covers no
// curve in, the first free of top left, top right, bottom right, bottom left (else the
// one covering the least).
struct Boxes {
    std::optional<QRectF> readout;
    std::optional<QRectF> legend;
};
Boxes placeBoxes(const QRectF &plot, const Frame &frame, const Style &style);

// Everything of the frame around and inside `plot`: the back wall, the grid, the curves,
// the cursors, the hover mark, the boxes, the frame, the labels and the titles.
void drawPlot(QPainter &painter, const QRectF &plot, const Frame &frame, const Style &style);

// The cursors' colours, A and B.
inline const std::array<QColor, 2> CursorColours{QColor(255, 64, 64), QColor(64, 160, 255)};

} // namespace plot
