#include "SelfDischargeChart.h"

#include "link/StationState.h"

#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString VoltageTitle = QStringLiteral("Напряжение, В");
// Fifteen significant digits hide the noise of summed tick values and drop
// trailing zeros, so labels read "0,5", "1", "1 000" like "#,##0.#" does.
const QString LabelFormat = QStringLiteral("%.15g");
// Used before the chart has been laid out; the series is reduced again once the
// plot's real size is known.
const QRectF UnknownPlotPixels(0, 0, 2048, 1024);

QColor toQColor(const Rgb &c)
{
    return QColor(c.red, c.green, c.blue);
}

void styleAxis(QValueAxis *axis, const QString &title, int minorTicks)
{
    axis->setTitleText(title);
    axis->setLabelFormat(LabelFormat);
    axis->setMinorTickCount(minorTicks);
    axis->setGridLineVisible(true);
    axis->setMinorGridLineVisible(true);
    axis->setLabelsBrush(Qt::black);
    axis->setTitleBrush(Qt::black);
}

// A small circle outlined in the curve's colour and filled with the back wall's,
// drawn large and scaled down by the series for smooth edges.
QImage markerImage(const QColor &outline, const QColor &fill)
{
    constexpr int Scale = 4;
    const int side = int(SelfDischargeChart::MarkerDiameter) * Scale;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 4 image pixels wide comes out 1 pixel wide once the image is scaled down to
    // MarkerDiameter.
    painter.setPen(QPen(outline, Scale));
    painter.setBrush(fill);
    // The pen straddles the ellipse's edge, so an inset of half its width, 2 image pixels, keeps
    // the whole outline inside the image.
    painter.drawEllipse(QRectF(image.rect()).adjusted(Scale / 2.0, Scale / 2.0, -Scale / 2.0, -Scale / 2.0));
    return image;
}

} // namespace

SelfDischargeChart::SelfDischargeChart(QWidget *parent)
    : QChartView(parent),
      m_series(new QLineSeries),
      m_time(new QValueAxis),
      m_left(new QValueAxis),
      m_right(new QValueAxis)
{
    setObjectName(QStringLiteral("ChartCHDCH"));
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);

    auto *c = new QChart;
    c->setTitle(QStringLiteral("Саморазряд"));
    QFont titleFont = c->titleFont();
    titleFont.setPixelSize(1);
    c->setTitleFont(titleFont);
    c->legend()->hide();
    c->setMargins(QMargins());
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setBackgroundRoundness(0);
    c->setLocalizeNumbers(true);
    c->setLocale(QLocale());
    c->setPlotAreaBackgroundVisible(true);
    c->setPlotAreaBackgroundPen(QPen(Qt::black, 2));

    m_series->setObjectName(QStringLiteral("LineSeriesCHDCHU"));
    m_series->setName(QStringLiteral("U"));
    m_series->setMarkerSize(MarkerDiameter);
    c->addSeries(m_series);

    styleAxis(m_time, QString::fromUtf8(chart::InitialTimeTitle), chart::TimeAxisScale().minorTickCount);
    m_time->setTickType(QValueAxis::TicksDynamic);
    m_time->setTickAnchor(0.0);
    m_time->setTickInterval(chart::TimeAxisScale().desiredIncrement);
    m_time->setRange(0.0, chart::TimeAxisScale().maximum);
    c->addAxis(m_time, Qt::AlignBottom);
    m_series->attachAxis(m_time);

    // The series is bound to both vertical axes, so both always show one scale.
    const chart::VoltageScale start;
    for (auto [axis, side] : {std::pair{m_left, Qt::AlignLeft}, std::pair{m_right, Qt::AlignRight}}) {
        styleAxis(axis, VoltageTitle, 1);
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(start.minimum, start.maximum);
        axis->setTickCount(start.intervals + 1);
        c->addAxis(axis, side);
        m_series->attachAxis(axis);
    }

    // The view releases the chart it started with instead of deleting it.
    QChart *initial = chart();
    setChart(c);
    delete initial;
    applyAppearance(chart::chartAppearance(StationState(), false));

    connect(c, &QChart::plotAreaChanged, this, [this] {
        fitTimeLabels();
        if (m_points.isEmpty())
            return;
        if (voltageLabelRoom() != m_scaledFor)
            rescaleVoltage();
        if (plotInPixels() != m_shownFor)
            showPoints();
    });
}

void SelfDischargeChart::apply(const chart::ChartContent &content)
{
    if (!content.rebuild)
        return;
    if (chart()->locale() != QLocale())
        chart()->setLocale(QLocale());
    if (!content.timeTitle.isEmpty())
        m_time->setTitleText(content.timeTitle);
    if (content.scale) {
        m_desiredIncrement = content.scale->desiredIncrement;
        m_time->setMinorTickCount(content.scale->minorTickCount);
        setTimeAxis(0.0, content.scale->maximum);
    } else {
        fitTimeLabels();
    }
    m_points = content.points;
    rescaleVoltage();
    showPoints();
}

void SelfDischargeChart::applyAppearance(const chart::ChartAppearance &a)
{
    if (m_appearanceApplied && a == m_appearance)
        return;
    const bool markersChanged = !m_appearanceApplied || a.markersShown != m_appearance.markersShown;
    m_appearance = a;
    m_appearanceApplied = true;

    const QColor grid = toQColor(a.grid);
    chart()->setPlotAreaBackgroundBrush(toQColor(a.backWall));
    for (QValueAxis *axis : {m_left, m_right, m_time}) {
        axis->setMinorGridLinePen(QPen(grid, 1, Qt::DotLine));
        axis->setGridLinePen(QPen(grid, 1, Qt::SolidLine));
    }
    m_series->setPen(QPen(toQColor(a.curve), 1));
    setMarkers(a.markersShown);
    if (markersChanged)
        showPoints();
}

void SelfDischargeChart::setMarkers(bool shown)
{
    // Qt fills a line series' own markers with the line colour; an image marker
    // gives them the back wall's fill.
    m_series->setLightMarker(
        shown ? markerImage(toQColor(m_appearance.markerOutline), toQColor(m_appearance.markerFill)) : QImage());
    m_series->setPointsVisible(shown);
}

QRectF SelfDischargeChart::plotInPixels() const
{
    const QRectF area = chart()->plotArea();
    if (area.width() < 1 || area.height() < 1)
        return UnknownPlotPixels;
    // The chart fills the view, so scene and view coordinates are the same.
    const qreal ratio = devicePixelRatioF();
    // Counted in device pixels: at a ratio of 1.5 a plot 800 wide has 1200 columns, and the curve
    // is reduced to what the screen can really show.
    return QRectF(area.topLeft() * ratio, area.size() * ratio);
}

double SelfDischargeChart::timeLabelInterval(double min, double max) const
{
    const double range = max - min;
    const qreal width = chart()->plotArea().width();
    double interval = m_desiredIncrement;
    if (width >= 1 && range > 0 && interval > 0) {
        // The widest label is the maximum or the one before it ("9,5" beside "10").
        const QFontMetricsF metrics(m_time->labelsFont());
        const QLocale locale = chart()->locale();
        const qreal label = std::max(metrics.horizontalAdvance(locale.toString(max, 'g', 15)),
            metrics.horizontalAdvance(locale.toString(max - interval, 'g', 15)));
        // width * interval / range is the distance between ticks in pixels. With 500 pixels for a
        // range of 100, an increment of 2 gives 10; if a label needs 45, the factors 2 and 5 give
        // 20 and 50, and the interval becomes 10.
        const qreal needed = label + metrics.averageCharWidth();
        // Like the desired increment but wider where its labels would not fit: 2, 5, 10, 20 ... times.
        for (double decade = 1.0; width * interval / range < needed && interval < range; decade *= 10.0) {
            for (const double factor : {2.0, 5.0, 10.0}) {
                // Worked out from the desired increment each time, so the factors do not pile up;
                // decade supplies the next round of 20, 50 and 100.
                interval = m_desiredIncrement * factor * decade;
                if (width * interval / range >= needed)
                    break;
            }
        }
    }
    // Qt makes an item for every tick: their number stays bounded whatever the range.
    if (!(interval >= range / MaxTimeTicks))
        interval = range > 0 ? range / MaxTimeTicks : 1.0;
    // The negated comparison above is also true for a NaN, so an unusable range or increment still
    // ends in a number the axis can take.
    return interval;
}

void SelfDischargeChart::setTimeAxis(double min, double max)
{
    const double interval = timeLabelInterval(min, max);
    // Qt lays out one tick per interval across the range at each change, so the wider
    // interval goes first: no step between holds more ticks than the start or the end.
    if (interval >= m_time->tickInterval()) {
        m_time->setTickInterval(interval);
        m_time->setRange(min, max);
    } else {
        m_time->setRange(min, max);
        m_time->setTickInterval(interval);
    }
}

void SelfDischargeChart::fitTimeLabels()
{
    const double interval = timeLabelInterval(m_time->min(), m_time->max());
    // Runs from the plot area's change signal, so an interval that already fits is left alone
    // rather than causing another layout.
    if (m_time->tickInterval() != interval)
        m_time->setTickInterval(interval);
}

int SelfDischargeChart::voltageLabelRoom() const
{
    const qreal height = chart()->plotArea().height();
    // Before the first layout there is no height to divide, so the default number of intervals
    // stands in.
    if (height < 1)
        return chart::VoltageScale().intervals;
    // A label and a blank line's worth of room between labels.
    const qreal perLabel = 2.0 * QFontMetricsF(m_left->labelsFont()).height();
    // With labels 15 pixels high, each takes 30, so a plot of 400 pixels gets 13 intervals. The
    // clamp leaves a very low plot 2 and stops a tall one at 20.
    return std::clamp(int(height / perLabel), 2, 20);
}

void SelfDischargeChart::rescaleVoltage()
{
    m_scaledFor = voltageLabelRoom();
    if (m_points.isEmpty())
        return;
    const chart::VoltageScale scale = chart::automaticVoltageScale(m_points, m_scaledFor);
    for (QValueAxis *axis : {m_left, m_right}) {
        axis->setRange(scale.minimum, scale.maximum);
        axis->setTickCount(scale.intervals + 1);
    }
}

void SelfDischargeChart::showPoints()
{
    const QRectF plot = plotInPixels();
    m_shownFor = plot;
    const auto pixelAxis = [](double low, double high, double edge, double length, bool upwards) {
        const double origin = edge - std::floor(edge);
        const double perUnit = high > low ? length / (high - low) : 0.0;
        return chart::PixelAxis{
            upwards ? high : low, upwards ? -perUnit : perUnit, origin, int(std::ceil(origin + length))};
    };
    const chart::PixelAxis x = pixelAxis(m_time->min(), m_time->max(), plot.left(), plot.width(), false);
    // Far more points than columns: hand the series only what can be seen.
    if (m_points.size() <= 4 * qsizetype(x.count)) {
        m_series->replace(m_points);
    } else if (m_appearance.markersShown) {
        const chart::PixelAxis y = pixelAxis(m_left->min(), m_left->max(), plot.top(), plot.height(), true);
        m_series->replace(chart::reduceToCells(m_points, x, y));
    } else {
        m_series->replace(chart::reduceToColumns(m_points, x));
    }
}
