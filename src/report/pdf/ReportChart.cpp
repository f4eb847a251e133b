#include "ReportChart.h"

#include "chart/ChartScale.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace {

const QColor FrameColour(0, 0, 0);
const QColor GridColour(176, 176, 176);
const QColor CurveColour(31, 78, 158);
const QColor TextColour(0, 0, 0);

// A label step that keeps at most `most` labels along an axis: the ladder's step, then
// the next of 1, 2, 5 times a power of ten, for a range the ladder was not made for.
double thinnedStep(double step, double range, int most)
{
    while (step > 0 && std::isfinite(step) && range / step > most) {
        const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double mantissa = step / decade;
        step = (mantissa < 1.5 ? 2.0 : mantissa < 3.5 ? 5.0 : 10.0) * decade;
    }
    return step;
}

} // namespace

QString axisLabel(double value, int maximumDecimals, const QLocale &locale)
{
    // Exact zero, not "-0", for a grid line computed just below it.
    if (std::abs(value) < 0.5 * std::pow(10.0, -maximumDecimals))
        value = 0;
    QString text = locale.toString(value, 'f', maximumDecimals);
    const QString point = locale.decimalPoint();
    if (maximumDecimals > 0 && text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

void drawReportChart(QPainter &painter, const QRectF &area, const std::optional<ReportChartData> &data,
    const QLocale &locale, double dotsPerMillimetre)
{
    const auto mm = [dotsPerMillimetre](double millimetres) { return millimetres * dotsPerMillimetre; };
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());

    const QRectF plot = area.adjusted(mm(18), mm(3), -mm(4), -mm(13));
    const QPen framePen(FrameColour, mm(0.3));

    if (!data) {
        painter.setPen(framePen);
        painter.drawRect(plot);
        painter.setPen(TextColour);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap,
            QCoreApplication::translate("Report", "График не построен: нужно не меньше двух измерений."));
        painter.restore();
        return;
    }

    const double timeMin = data->timeMinimum;
    const double timeMax = data->timeScale.maximum;
    const double timeStep = thinnedStep(data->timeScale.desiredIncrement, timeMax - timeMin, 30);
    const int timeMinor = timeStep == data->timeScale.desiredIncrement ? data->timeScale.minorTickCount : 1;
    const chart::VoltageScale volts =
        chart::automaticVoltageScale(data->points, std::max(2, int(plot.height() / mm(8))));

    const double xPerUnit = plot.width() / (timeMax - timeMin);
    const double yPerUnit = plot.height() / (volts.maximum - volts.minimum);
    const auto xOf = [&](double t) { return plot.left() + (t - timeMin) * xPerUnit; };
    const auto yOf = [&](double v) { return plot.bottom() - (v - volts.minimum) * yPerUnit; };

    // Grid: minor lines dotted, major lines solid, as on the window's chart.
    QPen minorPen(GridColour, mm(0.1), Qt::DotLine);
    QPen majorPen(GridColour, mm(0.15));
    const double timeMinorStep = timeStep / (timeMinor + 1);
    for (qint64 k = qint64(std::ceil(timeMin / timeMinorStep)); k * timeMinorStep <= timeMax + 1e-9 * timeStep; ++k) {
        const bool major = k % (timeMinor + 1) == 0;
        painter.setPen(major ? majorPen : minorPen);
        const double x = xOf(k * timeMinorStep);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    const double voltMinorStep = volts.step / 2;
    for (int k = 0; k <= 2 * volts.intervals; ++k) {
        painter.setPen(k % 2 == 0 ? majorPen : minorPen);
        const double y = yOf(volts.minimum + k * voltMinorStep);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    // Labels.
    painter.setPen(TextColour);
    const double labelGap = mm(1.2);
    for (qint64 k = qint64(std::ceil(timeMin / timeStep)); k * timeStep <= timeMax + 1e-9 * timeStep; ++k) {
        const QString text = axisLabel(k * timeStep, 1, locale);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(QPointF(xOf(k * timeStep) - width / 2, plot.bottom() + labelGap + metrics.ascent()), text);
    }
    for (int k = 0; k <= volts.intervals; ++k) {
        const QString text = axisLabel(volts.minimum + k * volts.step, 2, locale);
        const double width = metrics.horizontalAdvance(text);
        painter.drawText(
            QPointF(plot.left() - labelGap - width, yOf(volts.minimum + k * volts.step) + metrics.capHeight() / 2),
            text);
    }
    const double timeTitleWidth = metrics.horizontalAdvance(data->unit.title);
    painter.drawText(QPointF(plot.center().x() - timeTitleWidth / 2,
                         plot.bottom() + 2 * labelGap + metrics.height() + metrics.ascent()),
        data->unit.title);
    const QString voltageTitle = QCoreApplication::translate("Report", "Напряжение, В");
    painter.save();
    painter.translate(area.left() + metrics.ascent(), plot.center().y() + metrics.horizontalAdvance(voltageTitle) / 2);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), voltageTitle);
    painter.restore();

    // The curve: per device pixel column the first, lowest, highest and last point
    // cover the same pixels as all of them.
    chart::PixelAxis columns;
    columns.low = timeMin;
    columns.perUnit = xPerUnit;
    columns.origin = plot.left() - std::floor(plot.left());
    columns.count = std::max(1, int(std::ceil(plot.width())));
    const QList<QPointF> kept = chart::reduceToColumns(data->points, columns);
    QPolygonF line;
    line.reserve(kept.size());
    for (const QPointF &p : kept)
        line.append(QPointF(xOf(p.x()), yOf(p.y())));
    painter.setClipRect(plot.adjusted(-mm(0.2), -mm(0.2), mm(0.2), mm(0.2)));
    QPen curvePen(CurveColour, mm(0.35));
    curvePen.setJoinStyle(Qt::RoundJoin);
    curvePen.setCapStyle(Qt::RoundCap);
    painter.setPen(curvePen);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPolyline(line);
    painter.setClipping(false);

    painter.setPen(framePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.restore();
}
