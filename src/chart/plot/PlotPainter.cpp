#include "PlotFrame.h"

#include <QCoreApplication>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

// Axes take at most this many labels and minor lines, whatever a frame asks.
constexpr int MostTicks = 400;
constexpr double BoxPadding = 3;
constexpr double BoxMargin = 4;
constexpr double HoverRadius = 4;
constexpr double LegendSample = 18;
const QColor BoxFill(255, 255, 225);

struct Mapping {
    QRectF plot;
    chart::AxisRange time;
    chart::AxisRange voltage;
    QPointF operator()(const QPointF &value) const
    {
        return {plot.left() + (value.x() - time.min) / time.span() * plot.width(),
            plot.bottom() - (value.y() - voltage.min) / voltage.span() * plot.height()};
    }
    double x(double t) const { return plot.left() + (t - time.min) / time.span() * plot.width(); }
    double y(double v) const { return plot.bottom() - (v - voltage.min) / voltage.span() * plot.height(); }
};

QFontMetricsF metricsOf(const QFont &font, const Style &style)
{
    return style.device ? QFontMetricsF(font, style.device) : QFontMetricsF(font);
}

Mapping mappingOf(const QRectF &plot, const Frame &frame)
{
    return {plot, frame.time.range, frame.voltage.range};
}

// The part of a segment inside `box` (Liang-Barsky); empty when none is.
std::optional<QLineF> clipped(const QPointF &p, const QPointF &q, const QRectF &box)
{
    double from = 0;
    double to = 1;
    const double dx = q.x() - p.x();
    const double dy = q.y() - p.y();
    const auto edge = [&](double towards, double room) {
        if (towards == 0)
            return room >= 0;
        const double at = room / towards;
        if (towards < 0)
            from = std::max(from, at);
        else
            to = std::min(to, at);
        return from <= to;
    };
    if (!edge(-dx, p.x() - box.left()) || !edge(dx, box.right() - p.x()) || !edge(-dy, p.y() - box.top()) ||
        !edge(dy, box.bottom() - p.y()))
        return std::nullopt;
    return QLineF(p + QPointF(dx, dy) * from, p + QPointF(dx, dy) * to);
}

// A curve as the lines the plot shows: clipped near its edges, broken at holes.
// With `onPixels` every point stands in the middle of its pixel: what a column shows is
// then its run from the lowest to the highest point whichever points drew it, and a
// curve reduced per column draws the same pixels as all of its points.
std::vector<QPolygonF> curveParts(const Curve &curve, const Mapping &map, const QRectF &box, bool onPixels)
{
    const auto place = [&](const QPointF &value) {
        QPointF at = map(value);
        if (onPixels && std::isfinite(at.x()) && std::isfinite(at.y()))
            at = QPointF(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5);
        return at;
    };
    std::vector<QPolygonF> parts;
    QPolygonF part;
    const auto endPart = [&] {
        if (part.size() > 1)
            parts.push_back(part);
        part.clear();
    };
    const QList<QPointF> &points = curve.points;
    if (points.size() == 1) {
        const QPointF p = place(points.constFirst());
        if (box.contains(p))
            parts.push_back(QPolygonF{p, p});
        return parts;
    }
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF &a = points[i - 1];
        const QPointF &b = points[i];
        const QPointF p = place(a);
        const QPointF q = place(b);
        // Points reduced for the screen stand several to a pixel column: a hole narrower
        // than a column is no break.
        const bool hole = b.x() - a.x() > curve.longestStep && std::floor(q.x()) != std::floor(p.x());
        if (hole || !std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(q.x()) || !std::isfinite(q.y())) {
            endPart();
            continue;
        }
        const std::optional<QLineF> inside = clipped(p, q, box);
        if (!inside) {
            endPart();
            continue;
        }
        if (part.isEmpty() || part.constLast() != inside->p1()) {
            endPart();
            part.append(inside->p1());
        }
        part.append(inside->p2());
        if (inside->p2() != q)
            endPart();
    }
    endPart();
    return parts;
}

bool crosses(const QPolygonF &line, const QRectF &box)
{
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF &p = line[i - 1];
        const QPointF &q = line[i];
        if (std::max(p.x(), q.x()) < box.left() || std::min(p.x(), q.x()) > box.right() ||
            std::max(p.y(), q.y()) < box.top() || std::min(p.y(), q.y()) > box.bottom())
            continue;
        if (clipped(p, q, box))
            return true;
    }
    return false;
}

QSizeF readoutSize(const QStringList &lines, const QFontMetricsF &metrics)
{
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {width + 2 * BoxPadding, lines.size() * metrics.lineSpacing() + 2 * BoxPadding};
}

QStringList legendTexts(const Frame &frame)
{
    QStringList texts;
    for (const Curve &curve : frame.curves) {
        if (!curve.legend.isEmpty())
            texts.append(curve.legend);
    }
    return texts;
}

QSizeF legendSize(const Frame &frame, const QFontMetricsF &metrics)
{
    const QSizeF text = readoutSize(legendTexts(frame), metrics);
    return {text.width() + LegendSample + BoxPadding, text.height()};
}

QList<double> minorTicks(const Axis &axis)
{
    if (axis.minorTicks <= 0)
        return {};
    const double step = axis.interval / (axis.minorTicks + 1);
    QList<double> ticks;
    for (double tick : chart::ticksWithin(axis.range, step, MostTicks)) {
        const double share = tick / axis.interval;
        if (std::abs(share - std::round(share)) > 1e-6)
            ticks.append(tick);
    }
    return ticks;
}

void drawBox(QPainter &painter, const QRectF &box)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(BoxFill);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

QString axisLabel(double value, int decimals, const QLocale &locale)
{
    decimals = std::clamp(decimals, 0, 15);
    // Values no cell or test comes near (a hand-edited log) in a label of a few characters.
    if (std::abs(value) >= 1e15)
        return locale.toString(value, 'g', 6);
    // Exact zero, not "-0", for a tick computed just below it.
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    QString text = locale.toString(value, 'f', decimals);
    const QString point = locale.decimalPoint();
    if (decimals > 0 && text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

double voltageLabelWidth(const Frame &frame, const QFontMetricsF &metrics)
{
    double widest = 0;
    for (double tick : chart::ticksWithin(frame.voltage.range, frame.voltage.interval, MostTicks))
        widest = std::max(widest, metrics.horizontalAdvance(axisLabel(tick, frame.voltage.decimals, frame.locale)));
    return widest;
}

QRectF plotArea(const QRectF &area, const Frame &frame, const Style &style)
{
    const QFontMetricsF labels = metricsOf(style.labels, style);
    const QFontMetricsF titles = metricsOf(style.titles, style);
    const double side = 2 * style.labelGap + voltageLabelWidth(frame, labels) + titles.height() + style.labelGap;
    const double timeLabel =
        labels.horizontalAdvance(axisLabel(frame.time.range.max, frame.time.decimals, frame.locale));
    const double right = frame.rightAxis ? side : timeLabel / 2 + style.labelGap;
    const double top = labels.height() / 2 + style.labelGap;
    const double bottom = 3 * style.labelGap + labels.height() + titles.height();
    // Whole pixels: a pixel column of the plot is a column of the device.
    const QRectF inside = area.adjusted(side, top, -right, -bottom);
    return QRectF(QPointF(std::ceil(inside.left()), std::ceil(inside.top())),
        QPointF(std::floor(inside.right()), std::floor(inside.bottom())));
}

Boxes placeBoxes(const QRectF &plot, const Frame &frame, const Style &style)
{
    const QFontMetricsF metrics = metricsOf(style.labels, style);
    const Mapping map = mappingOf(plot, frame);
    std::vector<QPolygonF> lines;
    for (const Curve &curve : frame.curves) {
        for (QPolygonF &part : curveParts(curve, map, plot, false))
            lines.push_back(std::move(part));
    }
    const auto inCorner = [&](const QSizeF &size, int corner) {
        const double left =
            corner == 0 || corner == 3 ? plot.left() + BoxMargin : plot.right() - BoxMargin - size.width();
        const double top = corner < 2 ? plot.top() + BoxMargin : plot.bottom() - BoxMargin - size.height();
        return QRectF(QPointF(left, top), size);
    };
    const auto covered = [&](const QRectF &box) {
        return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QPolygonF &l) { return crosses(l, box); }));
    };
    const auto place = [&](const QSizeF &size, std::optional<int> taken) -> std::pair<QRectF, int> {
        int best = -1;
        int least = 0;
        for (int corner = 0; corner < 4; ++corner) {
            if (corner == taken)
                continue;
            const int count = covered(inCorner(size, corner));
            if (best < 0 || count < least) {
                best = corner;
                least = count;
            }
            if (count == 0)
                break;
        }
        return {inCorner(size, best), best};
    };
    Boxes boxes;
    std::optional<int> taken;
    if (!frame.readout.isEmpty()) {
        const auto [box, corner] = place(readoutSize(frame.readout, metrics), std::nullopt);
        boxes.readout = box;
        taken = corner;
    }
    if (frame.legend && !legendTexts(frame).isEmpty())
        boxes.legend = place(legendSize(frame, metrics), taken).first;
    return boxes;
}

namespace {

// Minor lines dotted, labelled ones solid.
void drawGrid(QPainter &painter, const Mapping &map, const Frame &frame, const Style &style,
    const QList<double> &timeTicks, const QList<double> &voltageTicks)
{
    const QRectF &plot = map.plot;
    painter.setPen(QPen(frame.grid, style.minorGridWidth, Qt::DotLine));
    for (double t : minorTicks(frame.time))
        painter.drawLine(QPointF(map.x(t), plot.top()), QPointF(map.x(t), plot.bottom()));
    for (double v : minorTicks(frame.voltage))
        painter.drawLine(QPointF(plot.left(), map.y(v)), QPointF(plot.right(), map.y(v)));
    painter.setPen(QPen(frame.grid, style.gridWidth, Qt::SolidLine));
    for (double t : timeTicks)
        painter.drawLine(QPointF(map.x(t), plot.top()), QPointF(map.x(t), plot.bottom()));
    for (double v : voltageTicks)
        painter.drawLine(QPointF(plot.left(), map.y(v)), QPointF(plot.right(), map.y(v)));
}

// On the screen each pixel column draws its run from the lowest to the highest point and a
// line on to the next column: the same pixels whether the curve has all of its points or
// only each column's first, lowest, highest and last.
void drawPixelColumns(QPainter &painter, const QPolygonF &part)
{
    QList<QLineF> lines;
    for (qsizetype i = 0; i < part.size();) {
        qsizetype end = i + 1;
        double low = part[i].y();
        double high = low;
        for (; end < part.size() && part[end].x() == part[i].x(); ++end) {
            low = std::min(low, part[end].y());
            high = std::max(high, part[end].y());
        }
        lines.append(QLineF(part[i].x(), low, part[i].x(), high));
        if (end < part.size())
            lines.append(QLineF(part[end - 1], part[end]));
        i = end;
    }
    painter.drawLines(lines);
    // A line's last pixel is left out by the platform's rule; a column's run keeps it.
    for (const QLineF &line : lines) {
        if (line.x1() == line.x2())
            painter.drawPoint(QPointF(line.x1(), line.y2()));
    }
}

// A little beyond the plot, so a line runs on to its edges.
void drawCurves(QPainter &painter, const Mapping &map, const Frame &frame, const Style &style)
{
    painter.save();
    painter.setClipRect(map.plot);
    painter.setRenderHint(QPainter::Antialiasing, style.smoothCurves);
    const QRectF near =
        map.plot.adjusted(-style.markerDiameter, -style.markerDiameter, style.markerDiameter, style.markerDiameter);
    for (const Curve &curve : frame.curves) {
        // A line of one pixel as the screen draws it: each segment lights the pixels it
        // crosses, so a curve reduced per pixel column lights what all of its points light.
        const double width = curve.width * style.unit;
        QPen pen(curve.colour, !style.smoothCurves && width <= 1 ? 0.0 : width, curve.style);
        if (style.smoothCurves) {
            pen.setJoinStyle(Qt::RoundJoin);
            pen.setCapStyle(Qt::RoundCap);
        }
        painter.setPen(pen);
        for (const QPolygonF &part : curveParts(curve, map, near, !style.smoothCurves)) {
            if (style.smoothCurves)
                painter.drawPolyline(part);
            else
                drawPixelColumns(painter, part);
        }
        if (!curve.markers)
            continue;
        painter.setPen(QPen(curve.colour, style.unit));
        painter.setBrush(curve.markerFill);
        const double radius = style.markerDiameter / 2;
        for (const QPointF &value : curve.points) {
            QPointF at = map(value);
            if (!style.smoothCurves)
                at = QPointF(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5);
            if (near.contains(at))
                painter.drawEllipse(at, radius, radius);
        }
        painter.setBrush(Qt::NoBrush);
    }
    painter.restore();
}

// Cursors named at the bottom, where the readout does not go first; the hovered point ringed.
void drawMarks(QPainter &painter, const Mapping &map, const Frame &frame, const Style &style)
{
    const QRectF &plot = map.plot;
    QFont bold = style.labels;
    bold.setBold(true);
    const QFontMetricsF boldMetrics = metricsOf(bold, style);
    painter.setFont(bold);
    for (size_t i = 0; i < frame.cursors.size(); ++i) {
        if (!frame.cursors[i])
            continue;
        const double x = map.x(*frame.cursors[i]);
        if (!(x >= plot.left() - 0.5 && x <= plot.right() + 0.5))
            continue;
        painter.setPen(QPen(CursorColours[i], style.unit, Qt::DashLine));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString name = i == 0 ? QStringLiteral("A") : QStringLiteral("B");
        const double width = boldMetrics.horizontalAdvance(name);
        const double left = x + 2 + width > plot.right() ? x - 2 - width : x + 2;
        painter.setPen(CursorColours[i]);
        painter.drawText(QPointF(left, plot.bottom() - 1 - boldMetrics.descent()), name);
    }
    if (frame.hover) {
        const QPointF at = map(*frame.hover);
        if (plot.adjusted(-1, -1, 1, 1).contains(at)) {
            const QColor mark = frame.background.lightness() < 128 ? Qt::white : Qt::black;
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(mark, 2 * style.unit));
            painter.drawEllipse(at, HoverRadius * style.unit, HoverRadius * style.unit);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

// The readout and the legend, in corners that hide no curve where one is free.
void drawBoxes(QPainter &painter, const QRectF &plot, const Frame &frame, const Style &style)
{
    painter.setFont(style.labels);
    const QFontMetricsF labels = metricsOf(style.labels, style);
    const Boxes boxes = placeBoxes(plot, frame, style);
    if (boxes.readout) {
        drawBox(painter, *boxes.readout);
        painter.setPen(Qt::black);
        double y = boxes.readout->top() + BoxPadding + labels.ascent();
        for (const QString &line : frame.readout) {
            painter.drawText(QPointF(boxes.readout->left() + BoxPadding, y), line);
            y += labels.lineSpacing();
        }
    }
    if (boxes.legend) {
        drawBox(painter, *boxes.legend);
        double y = boxes.legend->top() + BoxPadding;
        for (const Curve &curve : frame.curves) {
            if (curve.legend.isEmpty())
                continue;
            const double middle = y + labels.lineSpacing() / 2;
            painter.setPen(QPen(curve.colour, std::max(2.0, curve.width) * style.unit, curve.style));
            painter.drawLine(QPointF(boxes.legend->left() + BoxPadding, middle),
                QPointF(boxes.legend->left() + BoxPadding + LegendSample - 4, middle));
            painter.setPen(Qt::black);
            painter.drawText(
                QPointF(boxes.legend->left() + BoxPadding + LegendSample, y + labels.ascent()), curve.legend);
            y += labels.lineSpacing();
        }
    }
}

// Labels and titles, outside the plot.
void drawAxisTexts(QPainter &painter, const Mapping &map, const Frame &frame, const Style &style,
    const QList<double> &timeTicks, const QList<double> &voltageTicks)
{
    const QRectF &plot = map.plot;
    const QFontMetricsF labels = metricsOf(style.labels, style);
    painter.setFont(style.labels);
    painter.setPen(style.text);
    for (double t : timeTicks) {
        const QString text = axisLabel(t, frame.time.decimals, frame.locale);
        painter.drawText(QPointF(map.x(t) - labels.horizontalAdvance(text) / 2,
                             plot.bottom() + style.frameWidth / 2 + style.labelGap + labels.ascent()),
            text);
    }
    const double labelWidth = voltageLabelWidth(frame, labels);
    for (double v : voltageTicks) {
        const QString text = axisLabel(v, frame.voltage.decimals, frame.locale);
        const double y = map.y(v) + labels.capHeight() / 2;
        painter.drawText(QPointF(plot.left() - style.labelGap - labels.horizontalAdvance(text), y), text);
        if (frame.rightAxis)
            painter.drawText(QPointF(plot.right() + style.labelGap, y), text);
    }
    painter.setFont(style.titles);
    const QFontMetricsF titles = metricsOf(style.titles, style);
    painter.drawText(QPointF(plot.center().x() - titles.horizontalAdvance(frame.time.title) / 2,
                         plot.bottom() + 2 * style.labelGap + labels.height() + titles.ascent()),
        frame.time.title);
    const double titleWidth = titles.horizontalAdvance(frame.voltage.title);
    const double titleOffset = style.labelGap * 2 + labelWidth + titles.ascent();
    QList<double> sides{plot.left() - titleOffset + titles.ascent() - titles.descent()};
    if (frame.rightAxis)
        sides.append(plot.right() + titleOffset);
    for (double x : sides) {
        painter.save();
        painter.translate(x, plot.center().y() + titleWidth / 2);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), frame.voltage.title);
        painter.restore();
    }
}

} // namespace

void drawPlot(QPainter &painter, const QRectF &plot, const Frame &frame, const Style &style)
{
    if (!(plot.width() > 1) || !(plot.height() > 1))
        return;
    painter.save();
    const Mapping map = mappingOf(plot, frame);
    painter.fillRect(plot, frame.background);
    const QList<double> timeTicks = chart::ticksWithin(frame.time.range, frame.time.interval, MostTicks);
    const QList<double> voltageTicks = chart::ticksWithin(frame.voltage.range, frame.voltage.interval, MostTicks);
    drawGrid(painter, map, frame, style, timeTicks, voltageTicks);
    drawCurves(painter, map, frame, style);
    drawMarks(painter, map, frame, style);
    drawBoxes(painter, plot, frame, style);
    painter.setPen(QPen(style.frameColour, style.frameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    drawAxisTexts(painter, map, frame, style, timeTicks, voltageTicks);
    painter.restore();
}

} // namespace plot
