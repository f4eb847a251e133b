#include "ReportChart.h"

#include "chart/ChartScale.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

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
    // A step that is zero, negative or not finite would never get past the limit, so it is
    // returned unchanged.
    while (step > 0 && std::isfinite(step) && range / step > most) {
        // If the logarithm of 1000 came out just under 3, the decade would be 100 and the mantissa
        // 10, the step would stay 1000 and the loop would not end. The 1e-9 prevents that.
        const double decade = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        const double mantissa = step / decade;
        // For a range of 100 and at most 30 labels, a step of 2 gives 50, so it becomes 5, which
        // gives 20 and ends the loop.
        step = (mantissa < 1.5 ? 2.0 : mantissa < 3.5 ? 5.0 : 10.0) * decade;
    }
    return step;
}

} // namespace

void drawReportChart(QPainter &painter, const QRectF &area, const std::optional<ReportChartData> &data,
    const QLocale &locale, double dotsPerMillimetre)
{
    const auto mm = [dotsPerMillimetre](double millimetres) { return millimetres * dotsPerMillimetre; };
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);

    const QRectF inside = area.adjusted(mm(18), mm(3), -mm(4), -mm(13));
    const QPen framePen(FrameColour, mm(0.3));

    if (!data) {
        painter.setPen(framePen);
        painter.drawRect(inside);
        painter.setPen(TextColour);
        painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap,
            QCoreApplication::translate("Report", "График не построен: нужно не меньше двух измерений."));
        painter.restore();
        return;
    }

    const double timeMin = data->timeMinimum;
    const double timeMax = data->timeScale.maximum;
    const double timeStep = thinnedStep(data->timeScale.desiredIncrement, timeMax - timeMin, 30);
    const int timeMinor = timeStep == data->timeScale.desiredIncrement ? data->timeScale.minorTickCount : 1;
    const chart::VoltageScale volts =
        chart::automaticVoltageScale(data->points, std::max(2, int(inside.height() / mm(8))));

    // The window's drawing on the page's own frame: one look, sized for print.
    plot::Frame frame;
    frame.time = {{timeMin, timeMax}, timeStep, timeMinor,
        QCoreApplication::translate("SelfDischargeChart", data->unit.title.toUtf8().constData()), 1};
    frame.voltage = {
        {volts.minimum, volts.maximum}, volts.step, 1, QCoreApplication::translate("Report", "Напряжение, В"), 2};
    frame.rightAxis = false;
    frame.background = Qt::white;
    frame.grid = GridColour;
    frame.locale = locale;
    plot::Curve curve;
    // The curve: per device pixel column the first, lowest, highest and last point
    // cover the same pixels as all of them.
    chart::PixelAxis columns;
    columns.low = timeMin;
    columns.perUnit = inside.width() / (timeMax - timeMin);
    columns.origin = inside.left() - std::floor(inside.left());
    columns.count = std::max(1, int(std::ceil(inside.width())));
    curve.points = chart::reduceToColumns(data->points, columns);
    curve.colour = CurveColour;
    frame.curves.push_back(curve);

    plot::Style style;
    style.labels = font;
    style.titles = font;
    style.unit = mm(0.35);
    style.frameWidth = mm(0.3);
    style.gridWidth = mm(0.15);
    style.minorGridWidth = mm(0.1);
    style.labelGap = mm(1.2);
    style.frameColour = FrameColour;
    style.text = TextColour;
    style.smoothCurves = true;
    style.device = painter.device();
    plot::drawPlot(painter, inside, frame, style);
    painter.restore();
}
