#include "SelfDischargeChart.h"

#include "ChartOverlay.h"
#include "analysis/LossBetween.h"
#include "chart/ChartReadout.h"
#include "link/StationState.h"

#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolButton>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char *const VoltageTitle = QT_TRANSLATE_NOOP("SelfDischargeChart", "Напряжение, В");
const char *const ChangeTitle = QT_TRANSLATE_NOOP("SelfDischargeChart", "U − U₀, мВ");
// Fifteen significant digits hide the noise of summed tick values and drop
// trailing zeros, so labels read "0,5", "1", "1 000" like "#,##0.#" does.
const QString LabelFormat = QStringLiteral("%.15g");
// Used before the chart has been laid out; the series is reduced again once the
// plot's real size is known.
const QRectF UnknownPlotPixels(0, 0, 2048, 1024);

// Days of 10 characters reach 1e10, times 86400 seconds; voltages far beyond any cell.
const chart::RangeLimits TimeLimits{1e-9, 1e15};
const chart::RangeLimits VoltageLimits{1e-9, 1e15};

// The finest automatic voltage step: 0.01 V as the axis always had, 0.1 mV for changes.
double minimumVoltageStep(chart::VoltageView view)
{
    return view == chart::VoltageView::Volts ? 0.01 : 0.1;
}

const QColor ReferenceColour(150, 150, 150);
const QColor FitColour(255, 140, 0);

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

// Qt lays out one tick per interval across the range at each change, so the wider
// interval goes first: no step between holds more ticks than the start or the end.
void setDynamicAxis(QValueAxis *axis, double min, double max, double interval)
{
    if (axis->tickType() != QValueAxis::TicksDynamic) {
        axis->setRange(min, max);
        axis->setTickAnchor(0.0);
        axis->setTickInterval(interval);
        axis->setTickType(QValueAxis::TicksDynamic);
    } else if (interval >= axis->tickInterval()) {
        axis->setTickInterval(interval);
        axis->setRange(min, max);
    } else {
        axis->setRange(min, max);
        axis->setTickInterval(interval);
    }
}

} // namespace

// Another test laid over this one: its points aligned at its own start (days, volts).
struct SelfDischargeChart::Reference {
    QString caption;
    QList<QPointF> aligned;
    double startVolts = 0;
    double lowest = 0;
    double highest = 0;
    chart::ScreenPoints screen;
};

SelfDischargeChart::SelfDischargeChart(QWidget *parent)
    : QChartView(parent),
      m_series(new QLineSeries),
      m_time(new QValueAxis),
      m_left(new QValueAxis),
      m_right(new QValueAxis),
      m_fitSeries(new QLineSeries),
      m_projectionSeries(new QLineSeries),
      m_followButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("ChartCHDCH"));
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);

    auto *c = new QChart;
    c->setTitle(tr("Саморазряд"));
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

    styleAxis(m_time, tr(chart::InitialTimeTitle), chart::TimeAxisScale().minorTickCount);
    m_time->setTickType(QValueAxis::TicksDynamic);
    m_time->setTickAnchor(0.0);
    m_time->setTickInterval(chart::TimeAxisScale().desiredIncrement);
    m_time->setRange(0.0, chart::TimeAxisScale().maximum);
    c->addAxis(m_time, Qt::AlignBottom);
    const chart::VoltageScale start;
    for (auto [axis, side] : {std::pair{m_left, Qt::AlignLeft}, std::pair{m_right, Qt::AlignRight}}) {
        styleAxis(axis, tr(VoltageTitle), 1);
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(start.minimum, start.maximum);
        axis->setTickCount(start.intervals + 1);
        c->addAxis(axis, side);
    }

    // Series draw in the order they were added: comparison curves under the test's
    // curve, the fit over it.
    for (int i = 0; i < MaxReferences; ++i) {
        auto *reference = m_referenceSeries[size_t(i)] = new QLineSeries;
        reference->setObjectName(QStringLiteral("ReferenceSeries%1").arg(i + 1));
        reference->setPen(QPen(ReferenceColour, 1));
        c->addSeries(reference);
        reference->attachAxis(m_time);
        reference->attachAxis(m_left);
    }
    m_series->setObjectName(QStringLiteral("LineSeriesCHDCHU"));
    m_series->setName(QStringLiteral("U"));
    m_series->setMarkerSize(MarkerDiameter);
    c->addSeries(m_series);
    // The series is bound to both vertical axes, so both always show one scale.
    for (QValueAxis *axis : {m_time, m_left, m_right})
        m_series->attachAxis(axis);
    m_fitSeries->setObjectName(QStringLiteral("FitSeries"));
    m_fitSeries->setPen(QPen(FitColour, 1.5));
    m_projectionSeries->setObjectName(QStringLiteral("ProjectionSeries"));
    m_projectionSeries->setPen(QPen(FitColour, 1.5, Qt::DashLine));
    for (QLineSeries *fit : {m_fitSeries, m_projectionSeries}) {
        c->addSeries(fit);
        fit->attachAxis(m_time);
        fit->attachAxis(m_left);
    }

    // The view releases the chart it started with instead of deleting it.
    QChart *initial = chart();
    setChart(c);
    delete initial;
    m_overlay = std::make_unique<ChartOverlay>(c);
    applyAppearance(chart::chartAppearance(StationState(), false));

    m_followButton->setObjectName(QStringLiteral("ButtonChartAuto"));
    m_followButton->setText(tr("авто"));
    m_followButton->setCheckable(true);
    m_followButton->setChecked(true);
    m_followButton->setFocusPolicy(Qt::NoFocus);
    m_followButton->setToolTip(tr("Нажато: оси следуют за тестом. Нажать: вернуть автоматический масштаб.") +
        QStringLiteral("\n\n") + ChartOverlay::helpText());
    m_followButton->resize(36, 17);
    connect(m_followButton, &QToolButton::clicked, this, [this] { followTest(); });

    connect(c, &QChart::plotAreaChanged, this, [this] {
        fitTimeLabels();
        if (voltageLabelRoom() != m_scaledFor)
            layoutAxes();
        if (plotInPixels() != m_shownFor)
            redrawAll();
        else
            showOverlay();
    });
}

SelfDischargeChart::~SelfDischargeChart() = default;

// --- What the chart shows ------------------------------------------------------------

void SelfDischargeChart::showLog(const QStringList &lines, bool hasResultsFile)
{
    const double unitBefore = m_model.unitsPerDay();
    const chart::ChartLogModel::Change change = m_model.update(lines, hasResultsFile);
    if (change.kind != chart::ChartLogModel::Change::Kind::None)
        modelChanged(change, unitBefore);
}

void SelfDischargeChart::apply(const chart::ChartContent &content)
{
    if (!content.rebuild)
        return;
    const double unitBefore = m_model.unitsPerDay();
    m_model.setContent(content);
    modelChanged({chart::ChartLogModel::Change::Kind::Rebuilt, 0, false}, unitBefore);
}

void SelfDischargeChart::modelChanged(const chart::ChartLogModel::Change &change, double unitsPerDayBefore)
{
    if (chart()->locale() != QLocale())
        chart()->setLocale(QLocale());
    if (!m_model.timeTitle().isEmpty())
        m_time->setTitleText(tr(m_model.timeTitle().toUtf8().constData()));
    if (m_model.scale())
        m_ladder = *m_model.scale();
    const bool appended = change.kind == chart::ChartLogModel::Change::Kind::Appended;
    if (!appended) {
        // Another log: what the cursors stood on may be gone.
        m_cursors = {};
        m_span.reset();
        m_hover.reset();
    } else if (m_span && change.firstInserted < qsizetype(m_model.days().size()) &&
        m_model.days()[size_t(change.firstInserted)] <= std::max(m_cursors[0]->days, m_cursors[1]->days)) {
        // A measurement came in between the cursors (a time that went back).
        measureSpan();
    }
    const double unitRatio = m_model.unitsPerDay() / unitsPerDayBefore;
    if (!m_following && unitRatio != 1.0)
        m_viewTime = chart::withinLimits({m_viewTime.min * unitRatio, m_viewTime.max * unitRatio}, TimeLimits);

    const bool axesMoved = layoutAxes();
    const bool startMoved = m_voltageView == chart::VoltageView::ChangeFromStart && change.firstInserted == 0;
    if (appended && !axesMoved && !change.unitChanged && !startMoved && unitRatio == 1.0) {
        m_screen.grow(m_model.points(), frameFor({}, mainVoltage()), change.firstInserted);
        m_series->replace(m_screen.shown());
        if (!m_cursors[0] && !m_cursors[1] && !m_hover)
            return;
        showOverlay();
        return;
    }
    redrawAll();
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
    m_overlay->setBackground(toQColor(a.backWall));
    if (markersChanged)
        redrawMain();
}

void SelfDischargeChart::setMarkers(bool shown)
{
    // Qt fills a line series' own markers with the line colour; an image marker
    // gives them the back wall's fill.
    m_series->setLightMarker(
        shown ? markerImage(toQColor(m_appearance.markerOutline), toQColor(m_appearance.markerFill)) : QImage());
    m_series->setPointsVisible(shown);
}

void SelfDischargeChart::addReferences(const QList<chart::ReferenceCurve> &references)
{
    bool anyAdded = false;
    for (const chart::ReferenceCurve &reference : references) {
        auto added = std::make_unique<Reference>();
        added->caption = reference.caption;
        added->aligned = chart::alignedAtStart(reference.measurements);
        if (added->aligned.isEmpty())
            continue;
        added->startVolts = added->aligned.constFirst().y();
        const auto [lowest, highest] = std::minmax_element(added->aligned.cbegin(), added->aligned.cend(),
            [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
        added->lowest = lowest->y();
        added->highest = highest->y();
        if (int(m_references.size()) == MaxReferences)
            m_references.erase(m_references.begin());
        m_references.push_back(std::move(added));
        anyAdded = true;
    }
    if (!anyAdded)
        return;
    layoutAxes();
    redrawAll();
    emit referencesChanged(referenceCount());
}

void SelfDischargeChart::clearReferences()
{
    if (m_references.empty())
        return;
    m_references.clear();
    layoutAxes();
    redrawAll();
    emit referencesChanged(0);
}

QStringList SelfDischargeChart::referenceCaptions() const
{
    QStringList captions;
    for (const auto &reference : m_references)
        captions.append(reference->caption);
    return captions;
}

QList<QLineSeries *> SelfDischargeChart::referenceSeries() const
{
    return QList<QLineSeries *>(m_referenceSeries.cbegin(), m_referenceSeries.cend());
}

void SelfDischargeChart::setVoltageView(chart::VoltageView view)
{
    if (view == m_voltageView)
        return;
    // The operator's voltage range goes along: the same part of the test's curve.
    const chart::Affine before = mainVoltage();
    m_voltageView = view;
    const chart::Affine after = mainVoltage();
    m_viewVoltage = chart::withinLimits(
        {after(before.inverse(m_viewVoltage.min)), after(before.inverse(m_viewVoltage.max))}, VoltageLimits);
    for (QValueAxis *axis : {m_left, m_right})
        axis->setTitleText(tr(view == chart::VoltageView::Volts ? VoltageTitle : ChangeTitle));
    layoutAxes();
    redrawAll();
}

void SelfDischargeChart::setFitCurve(const FitCurve &curve)
{
    m_fit = curve;
    redrawFit();
}

double SelfDischargeChart::timeAxisEndDays() const
{
    return m_time->max() / m_model.unitsPerDay();
}

// --- Axes ------------------------------------------------------------------------------

chart::AxisRange SelfDischargeChart::timeRange() const
{
    return {m_time->min(), m_time->max()};
}

chart::AxisRange SelfDischargeChart::voltageRange() const
{
    return {m_left->min(), m_left->max()};
}

chart::Affine SelfDischargeChart::mainVoltage() const
{
    const QList<QPointF> &points = m_model.points();
    return chart::drawnVoltage(m_voltageView, points.isEmpty() ? 0.0 : points.constFirst().y());
}

std::optional<chart::AxisRange> SelfDischargeChart::automaticVoltageRange() const
{
    std::optional<chart::AxisRange> range;
    const auto widen = [&range](double lowest, double highest) {
        if (!range)
            range = chart::AxisRange{lowest, highest};
        range->min = std::min(range->min, lowest);
        range->max = std::max(range->max, highest);
    };
    if (const auto volts = m_model.voltageRange()) {
        const chart::Affine drawn = mainVoltage();
        widen(drawn(volts->first), drawn(volts->second));
    }
    for (const auto &reference : m_references) {
        const chart::Affine drawn = chart::drawnVoltage(m_voltageView, reference->startVolts);
        widen(drawn(reference->lowest), drawn(reference->highest));
    }
    return range;
}

bool SelfDischargeChart::layoutAxes()
{
    const chart::AxisRange timeBefore = timeRange();
    const chart::AxisRange voltageBefore = voltageRange();
    m_scaledFor = voltageLabelRoom();
    if (m_following) {
        m_desiredIncrement = m_ladder.desiredIncrement;
        m_time->setMinorTickCount(m_ladder.minorTickCount);
        setTimeAxis(0.0, m_ladder.maximum);
        if (const auto range = automaticVoltageRange()) {
            const chart::VoltageScale scale =
                chart::automaticVoltageScale(range->min, range->max, m_scaledFor, minimumVoltageStep(m_voltageView));
            setVoltageAxes({scale.minimum, scale.maximum}, scale.intervals, scale.step);
        }
    } else {
        m_desiredIncrement = chart::niceStep(m_viewTime.span(), 10);
        m_time->setMinorTickCount(chart::minorTicksForStep(m_desiredIncrement));
        setTimeAxis(m_viewTime.min, m_viewTime.max);
        setVoltageAxes(m_viewVoltage, std::nullopt, chart::niceStep(m_viewVoltage.span(), m_scaledFor));
    }
    return timeRange() != timeBefore || voltageRange() != voltageBefore;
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
    // Qt makes an item for every tick: their number stays bounded whatever the range.
    if (!(interval >= range / MaxTimeTicks))
        interval = range > 0 ? range / MaxTimeTicks : 1.0;
    return interval;
}

void SelfDischargeChart::setTimeAxis(double min, double max)
{
    setDynamicAxis(m_time, min, max, timeLabelInterval(min, max));
}

void SelfDischargeChart::fitTimeLabels()
{
    const double interval = timeLabelInterval(m_time->min(), m_time->max());
    if (m_time->tickInterval() != interval)
        m_time->setTickInterval(interval);
}

void SelfDischargeChart::setVoltageAxes(
    const chart::AxisRange &range, std::optional<int> fixedIntervals, double interval)
{
    for (QValueAxis *axis : {m_left, m_right}) {
        if (fixedIntervals) {
            // Ticks by count: the range may change in any order.
            if (axis->tickType() != QValueAxis::TicksFixed)
                axis->setTickType(QValueAxis::TicksFixed);
            axis->setRange(range.min, range.max);
            axis->setTickCount(*fixedIntervals + 1);
        } else {
            setDynamicAxis(axis, range.min, range.max, interval);
        }
    }
}

int SelfDischargeChart::voltageLabelRoom() const
{
    const qreal height = chart()->plotArea().height();
    if (height < 1)
        return chart::VoltageScale().intervals;
    // A label and a blank line's worth of room between labels.
    const qreal perLabel = 2.0 * QFontMetricsF(m_left->labelsFont()).height();
    return std::clamp(int(height / perLabel), 2, 20);
}

// --- Drawing ---------------------------------------------------------------------------

QRectF SelfDischargeChart::plotInPixels() const
{
    const QRectF area = chart()->plotArea();
    if (area.width() < 1 || area.height() < 1)
        return UnknownPlotPixels;
    // The chart fills the view, so scene and view coordinates are the same.
    const qreal ratio = devicePixelRatioF();
    return QRectF(area.topLeft() * ratio, area.size() * ratio);
}

chart::ScreenFrame SelfDischargeChart::frameFor(const chart::Affine &toX, const chart::Affine &toY) const
{
    const QRectF plot = plotInPixels();
    const auto pixelAxis = [](double low, double high, double edge, double length, bool upwards) {
        const double origin = edge - std::floor(edge);
        const double perUnit = high > low ? length / (high - low) : 0.0;
        return chart::PixelAxis{
            upwards ? high : low, upwards ? -perUnit : perUnit, origin, int(std::ceil(origin + length))};
    };
    return {pixelAxis(m_time->min(), m_time->max(), plot.left(), plot.width(), false),
        pixelAxis(m_left->min(), m_left->max(), plot.top(), plot.height(), true), toX, toY, m_appearance.markersShown,
        m_time->min(), m_time->max()};
}

void SelfDischargeChart::redrawAll()
{
    m_shownFor = plotInPixels();
    redrawMain();
    redrawReferences();
    redrawFit();
    showOverlay();
}

void SelfDischargeChart::redrawMain()
{
    m_screen.show(m_model.points(), frameFor({}, mainVoltage()));
    m_series->replace(m_screen.shown());
}

void SelfDischargeChart::redrawReferences()
{
    const QList<QLineSeries *> shown = referenceSeries();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i >= qsizetype(m_references.size())) {
            if (shown[i]->count() > 0)
                shown[i]->clear();
            continue;
        }
        Reference &reference = *m_references[size_t(i)];
        chart::ScreenFrame frame =
            frameFor({0.0, m_model.unitsPerDay()}, chart::drawnVoltage(m_voltageView, reference.startVolts));
        frame.markers = false;
        reference.screen.show(reference.aligned, frame);
        shown[i]->replace(reference.screen.shown());
    }
}

void SelfDischargeChart::redrawFit()
{
    const chart::Affine toY = mainVoltage();
    const double unitsPerDay = m_model.unitsPerDay();
    const auto drawn = [&](const QList<QPointF> &points) {
        QList<QPointF> result;
        result.reserve(points.size());
        for (const QPointF &p : points) {
            if (std::isfinite(p.x()) && std::isfinite(p.y()))
                result.append(QPointF(p.x() * unitsPerDay, toY(p.y())));
        }
        return result;
    };
    m_fitSeries->replace(drawn(m_fit.fitted));
    m_projectionSeries->replace(drawn(m_fit.projection));
}

QPointF SelfDischargeChart::positionOf(const QPointF &value) const
{
    const QRectF plot = chart()->plotArea();
    const chart::AxisRange time = timeRange();
    const chart::AxisRange volts = voltageRange();
    return {plot.left() + (value.x() - time.min) / time.span() * plot.width(),
        plot.bottom() - (value.y() - volts.min) / volts.span() * plot.height()};
}

void SelfDischargeChart::showOverlay()
{
    const QRectF plot = chart()->plotArea();
    const double unitsPerDay = m_model.unitsPerDay();
    const chart::Affine drawn = mainVoltage();
    const auto at = [&](const Measurement &m) { return positionOf({m.days * unitsPerDay, drawn(m.volts)}); };
    const auto change = [&](const Measurement &m) -> std::optional<double> {
        if (m_voltageView == chart::VoltageView::Volts)
            return std::nullopt;
        return drawn(m.volts);
    };
    const auto reading = [&](const Measurement &m) {
        return chart::pointReadout(m.days, unitsPerDay, m.volts, change(m));
    };

    QStringList lines;
    std::optional<QPointF> hover;
    if (m_hover) {
        hover = at(*m_hover);
        lines.append(reading(*m_hover));
    }
    m_overlay->showHover(hover && plot.adjusted(-1, -1, 1, 1).contains(*hover) ? hover : std::nullopt);
    for (int i : {0, 1}) {
        const std::optional<Measurement> &placed = m_cursors[size_t(i)];
        m_overlay->showCursor(ChartOverlay::Cursor(i), placed ? std::optional(at(*placed).x()) : std::nullopt, plot);
        if (placed)
            lines.append((i == 0 ? QStringLiteral("A: ") : QStringLiteral("B: ")) + reading(*placed));
    }
    if (m_span)
        lines.append(
            chart::spanReadout(m_span->days, unitsPerDay, m_span->lossMillivolts, m_span->rateMillivoltsPerDay));
    for (const auto &reference : m_references)
        lines.append(tr("Сравнение: %1").arg(reference->caption));
    m_overlay->showReadout(lines, plot);
}

QStringList SelfDischargeChart::readout() const
{
    return m_overlay->readout();
}

// --- The operator's view -------------------------------------------------------------------

void SelfDischargeChart::leaveAutomatic()
{
    if (!m_following)
        return;
    m_viewTime = chart::withinLimits(timeRange(), TimeLimits);
    m_viewVoltage = chart::withinLimits(voltageRange(), VoltageLimits);
    m_following = false;
    m_followButton->setChecked(false);
    emit followingChanged(false);
}

void SelfDischargeChart::changeView(const chart::AxisRange &time, const chart::AxisRange &voltage)
{
    leaveAutomatic();
    m_viewTime = chart::withinLimits(time, TimeLimits);
    m_viewVoltage = chart::withinLimits(voltage, VoltageLimits);
    layoutAxes();
    redrawAll();
}

void SelfDischargeChart::showRanges(const chart::AxisRange &time, const chart::AxisRange &voltage)
{
    changeView(time, voltage);
}

void SelfDischargeChart::followTest()
{
    const bool changed = !m_following;
    m_following = true;
    m_followButton->setChecked(true);
    layoutAxes();
    redrawAll();
    if (changed)
        emit followingChanged(true);
}

void SelfDischargeChart::placeCursor(int which, const Measurement &at)
{
    m_cursors[size_t(which)] = at;
    measureSpan();
    showOverlay();
}

void SelfDischargeChart::clearCursors()
{
    m_cursors = {};
    m_span.reset();
    showOverlay();
}

void SelfDischargeChart::measureSpan()
{
    m_span.reset();
    if (!m_cursors[0] || !m_cursors[1])
        return;
    const Measurement &a = *m_cursors[0];
    const Measurement &b = *m_cursors[1];
    // Every measurement from the earlier cursor to the later, fitted as the analysis
    // fits its window.
    const std::vector<double> &days = m_model.days();
    const QList<QPointF> &points = m_model.points();
    const auto from = std::lower_bound(days.cbegin(), days.cend(), std::min(a.days, b.days));
    const auto to = std::upper_bound(from, days.cend(), std::max(a.days, b.days));
    RunningLineSums sums;
    sums.rebase(a.days, a.volts);
    for (auto day = from; day != to; ++day)
        sums.add(*day, points.at(day - days.cbegin()).y());
    m_span = lossBetween(a, b, sums);
}

double SelfDischargeChart::timeAt(qreal x) const
{
    const QRectF plot = chart()->plotArea();
    const chart::AxisRange time = timeRange();
    return time.min + (std::clamp(x, plot.left(), plot.right()) - plot.left()) / plot.width() * time.span();
}

double SelfDischargeChart::voltageAt(qreal y) const
{
    const QRectF plot = chart()->plotArea();
    const chart::AxisRange volts = voltageRange();
    return volts.max - (std::clamp(y, plot.top(), plot.bottom()) - plot.top()) / plot.height() * volts.span();
}

std::optional<qsizetype> SelfDischargeChart::measurementNear(const QPointF &position) const
{
    const QRectF plot = chart()->plotArea();
    if (plot.width() < 1 || plot.height() < 1)
        return std::nullopt;
    const QList<QPointF> &points = m_model.points();
    const chart::AxisRange time = timeRange();
    const auto before = [](const QPointF &p, double x) { return p.x() < x; };
    const auto after = [](double x, const QPointF &p) { return x < p.x(); };
    const qsizetype from = std::lower_bound(points.cbegin(), points.cend(), time.min, before) - points.cbegin();
    const qsizetype to = std::upper_bound(points.cbegin(), points.cend(), time.max, after) - points.cbegin();
    const chart::Affine drawn = mainVoltage();
    return chart::nearestPoint(points, from, to, {timeAt(position.x()), drawn.inverse(voltageAt(position.y()))},
        plot.width() / time.span(), plot.height() / voltageRange().span() * drawn.scale);
}

Measurement SelfDischargeChart::measurementAt(qsizetype index) const
{
    return {m_model.days()[size_t(index)], m_model.points().at(index).y()};
}

void SelfDischargeChart::hoverAt(std::optional<QPointF> position)
{
    std::optional<Measurement> found;
    if (position && chart()->plotArea().contains(*position)) {
        if (const auto index = measurementNear(*position))
            found = measurementAt(*index);
    }
    if (found == m_hover)
        return;
    m_hover = found;
    showOverlay();
}

void SelfDischargeChart::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    event->accept();
    if (notches == 0)
        return;
    const QPointF at = mapToScene(event->position().toPoint());
    const double factor = std::pow(ZoomStep, notches);
    if (event->modifiers() & Qt::ControlModifier)
        changeView(timeRange(), chart::zoomedAbout(voltageRange(), voltageAt(at.y()), factor, VoltageLimits));
    else
        changeView(chart::zoomedAbout(timeRange(), timeAt(at.x()), factor, TimeLimits), voltageRange());
}

void SelfDischargeChart::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
    m_pressedAt = event->position().toPoint();
    m_dragged = false;
    if (event->button() == Qt::LeftButton) {
        const Qt::KeyboardModifiers modifiers = event->modifiers();
        if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
            if (const auto index = measurementNear(mapToScene(m_pressedAt)))
                placeCursor(modifiers & Qt::ShiftModifier ? 0 : 1, measurementAt(*index));
            return;
        }
        m_drag = Drag::Pan;
        m_pressedTime = timeRange();
        m_pressedVoltage = voltageRange();
    } else if (event->button() == Qt::RightButton) {
        m_drag = Drag::Box;
        if (!m_rubberBand)
            m_rubberBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        m_rubberBand->setGeometry(QRect(m_pressedAt, QSize()));
        m_rubberBand->show();
    }
}

void SelfDischargeChart::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint position = event->position().toPoint();
    if (m_drag == Drag::Pan && (event->buttons() & Qt::LeftButton)) {
        const QPoint moved = position - m_pressedAt;
        if (!m_dragged && moved.manhattanLength() < 3)
            return;
        if (!m_dragged)
            viewport()->setCursor(Qt::ClosedHandCursor);
        m_dragged = true;
        hoverAt(std::nullopt);
        const QRectF plot = chart()->plotArea();
        changeView(chart::pannedBy(m_pressedTime, -moved.x() * m_pressedTime.span() / plot.width(), TimeLimits),
            chart::pannedBy(m_pressedVoltage, moved.y() * m_pressedVoltage.span() / plot.height(), VoltageLimits));
    } else if (m_drag == Drag::Box) {
        m_rubberBand->setGeometry(QRect(m_pressedAt, position).normalized());
    } else {
        hoverAt(mapToScene(position));
    }
}

void SelfDischargeChart::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_drag == Drag::Box && event->button() == Qt::RightButton) {
        m_rubberBand->hide();
        const QRectF box = QRectF(mapToScene(m_pressedAt), mapToScene(event->position().toPoint()))
                               .normalized()
                               .intersected(chart()->plotArea());
        // A click or a line is no box.
        if (box.width() >= 4 && box.height() >= 4)
            changeView({timeAt(box.left()), timeAt(box.right())}, {voltageAt(box.bottom()), voltageAt(box.top())});
    }
    if (m_dragged)
        viewport()->unsetCursor();
    m_drag = Drag::None;
    m_dragged = false;
}

void SelfDischargeChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        followTest();
}

void SelfDischargeChart::keyPressEvent(QKeyEvent *event)
{
    const bool voltage = event->modifiers() & Qt::ControlModifier;
    const chart::AxisRange time = timeRange();
    const chart::AxisRange volts = voltageRange();
    const auto zoom = [&](double factor) {
        if (voltage)
            changeView(time, chart::zoomedAbout(volts, volts.middle(), factor, VoltageLimits));
        else
            changeView(chart::zoomedAbout(time, time.middle(), factor, TimeLimits), volts);
    };
    switch (event->key()) {
    case Qt::Key_Left: changeView(chart::pannedBy(time, -PanStep * time.span(), TimeLimits), volts); break;
    case Qt::Key_Right: changeView(chart::pannedBy(time, PanStep * time.span(), TimeLimits), volts); break;
    case Qt::Key_Up: changeView(time, chart::pannedBy(volts, PanStep * volts.span(), VoltageLimits)); break;
    case Qt::Key_Down: changeView(time, chart::pannedBy(volts, -PanStep * volts.span(), VoltageLimits)); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoom(ZoomStep); break;
    case Qt::Key_Minus: zoom(1 / ZoomStep); break;
    case Qt::Key_Home: followTest(); break;
    case Qt::Key_Delete: clearCursors(); break;
    default: QChartView::keyPressEvent(event); return;
    }
    event->accept();
}

void SelfDischargeChart::leaveEvent(QEvent *event)
{
    hoverAt(std::nullopt);
    QChartView::leaveEvent(event);
}

void SelfDischargeChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // In the corner below the voltage labels, beside the time axis's first label.
    m_followButton->move(2, height() - m_followButton->height() - 2);
}
