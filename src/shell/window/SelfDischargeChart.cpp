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
    painter.setPen(QPen(outline, Scale));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(image.rect()).adjusted(Scale / 2.0, Scale / 2.0, -Scale / 2.0, -Scale / 2.0));
    return image;
}

} // namespace

namespace chartview {

VoltageScale automaticVoltageScale(const QList<QPointF> &points, int maxIntervals)
{
    maxIntervals = std::max(1, maxIntervals);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const QPointF &p : points) {
        if (std::isfinite(p.y())) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    if (lo > hi)
        return {};

    const bool nonNegative = lo >= 0.0;
    const double margin = hi > lo ? (hi - lo) * 0.02 : 0.005;
    lo -= margin;
    hi += margin;
    // A curve above zero keeps its axis above zero.
    if (nonNegative)
        lo = std::max(lo, 0.0);

    // Steps in hundredths of a volt: 1, 2, 5, 10, 20, 50, ...
    for (double decade = 1.0;; decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double hundredths = factor * decade;
            const double first = std::floor(lo * 100.0 / hundredths);
            double last = std::ceil(hi * 100.0 / hundredths);
            if (last <= first)
                last = first + 1;
            if (last - first <= maxIntervals || !std::isfinite(last - first))
                return {first * hundredths / 100.0, last * hundredths / 100.0, hundredths / 100.0, int(last - first)};
        }
    }
}

int PixelAxis::slotOf(double value) const
{
    const double pixel = origin + (value - low) * perUnit;
    if (!(pixel >= 0.0))
        return -1;
    return pixel >= count ? count : int(pixel);
}

QList<QPointF> reduceToColumns(const QList<QPointF> &points, const PixelAxis &x)
{
    QList<QPointF> kept;
    kept.reserve(std::min<qsizetype>(points.size(), 4 * (qsizetype(x.count) + 2)));
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n;) {
        const int column = x.slotOf(points[i].x());
        qsizetype low = i, high = i, j = i + 1;
        for (; j < n && x.slotOf(points[j].x()) == column; ++j) {
            if (points[j].y() < points[low].y())
                low = j;
            if (points[j].y() > points[high].y())
                high = j;
        }
        std::array<qsizetype, 4> run{i, low, high, j - 1};
        std::sort(run.begin(), run.end());
        const auto end = std::unique(run.begin(), run.end());
        for (auto k = run.begin(); k != end; ++k)
            kept.append(points[*k]);
        i = j;
    }
    return kept;
}

QList<QPointF> reduceToCells(const QList<QPointF> &points, const PixelAxis &x, const PixelAxis &y)
{
    // The rows met in the current run: a row is met when it holds the run's first index.
    std::vector<qsizetype> metInRun(size_t(y.count) + 2, -1);
    QList<QPointF> kept;
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n;) {
        const int column = x.slotOf(points[i].x());
        qsizetype j = i;
        for (; j < n && x.slotOf(points[j].x()) == column; ++j) {
            qsizetype &met = metInRun[size_t(y.slotOf(points[j].y()) + 1)];
            if (met != i || j == i) {
                met = i;
                kept.append(points[j]);
            }
        }
        // The run's last point joins the line to the next column.
        if (j - 1 > i && kept.constLast() != points[j - 1])
            kept.append(points[j - 1]);
        i = j;
    }
    return kept;
}

} // namespace chartview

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
    m_time->setRange(0.0, chart::TimeAxisScale().maximum);
    m_time->setTickInterval(chart::TimeAxisScale().desiredIncrement);
    c->addAxis(m_time, Qt::AlignBottom);
    m_series->attachAxis(m_time);

    // The series is bound to both vertical axes, so both always show one scale.
    const chartview::VoltageScale start;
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
        m_time->setRange(0.0, content.scale->maximum);
        m_desiredIncrement = content.scale->desiredIncrement;
        m_time->setMinorTickCount(content.scale->minorTickCount);
    }
    fitTimeLabels();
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
    return QRectF(area.topLeft() * ratio, area.size() * ratio);
}

void SelfDischargeChart::fitTimeLabels()
{
    const double range = m_time->max() - m_time->min();
    const qreal width = chart()->plotArea().width();
    double interval = m_desiredIncrement;
    if (width >= 1 && range > 0 && interval > 0) {
        // The widest label is the maximum or the one before it ("9,5" beside "10").
        const QFontMetricsF metrics(m_time->labelsFont());
        const QLocale locale = chart()->locale();
        const qreal label = std::max(metrics.horizontalAdvance(locale.toString(m_time->max(), 'g', 15)),
            metrics.horizontalAdvance(locale.toString(m_time->max() - interval, 'g', 15)));
        const qreal needed = label + metrics.averageCharWidth();
        // Like the desired increment but wider where its labels would not fit: 2, 5, 10, 20 ... times.
        for (double decade = 1.0; width * interval / range < needed && interval < range; decade *= 10.0) {
            for (const double factor : {2.0, 5.0, 10.0}) {
                interval = m_desiredIncrement * factor * decade;
                if (width * interval / range >= needed)
                    break;
            }
        }
    }
    if (m_time->tickInterval() != interval)
        m_time->setTickInterval(interval);
}

int SelfDischargeChart::voltageLabelRoom() const
{
    const qreal height = chart()->plotArea().height();
    if (height < 1)
        return chartview::VoltageScale().intervals;
    // A label and a blank line's worth of room between labels.
    const qreal perLabel = 2.0 * QFontMetricsF(m_left->labelsFont()).height();
    return std::clamp(int(height / perLabel), 2, 20);
}

void SelfDischargeChart::rescaleVoltage()
{
    m_scaledFor = voltageLabelRoom();
    if (m_points.isEmpty())
        return;
    const chartview::VoltageScale scale = chartview::automaticVoltageScale(m_points, m_scaledFor);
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
        return chartview::PixelAxis{
            upwards ? high : low, upwards ? -perUnit : perUnit, origin, int(std::ceil(origin + length))};
    };
    const chartview::PixelAxis x = pixelAxis(m_time->min(), m_time->max(), plot.left(), plot.width(), false);
    // Far more points than columns: hand the series only what can be seen.
    if (m_points.size() <= 4 * qsizetype(x.count)) {
        m_series->replace(m_points);
    } else if (m_appearance.markersShown) {
        const chartview::PixelAxis y = pixelAxis(m_left->min(), m_left->max(), plot.top(), plot.height(), true);
        m_series->replace(chartview::reduceToCells(m_points, x, y));
    } else {
        m_series->replace(chartview::reduceToColumns(m_points, x));
    }
}
