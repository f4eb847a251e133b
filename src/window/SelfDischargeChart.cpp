#include "SelfDischargeChart.h"

#include "link/StationState.h"
#include "results/MeasurementGaps.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

const char *const VoltageTitle = QT_TRANSLATE_NOOP("SelfDischargeChart", "Напряжение, В");
const char *const ChangeTitle = QT_TRANSLATE_NOOP("SelfDischargeChart", "U − U₀, мВ");
// Used before the chart has been laid out; the curves are reduced again once the
// plot's real size is known.
const QRectF UnknownPlotPixels(0, 0, 2048, 1024);
const QColor FitColour(255, 140, 0);

// The finest automatic voltage step: 0.01 V as the axis always had, 0.1 mV for changes.
double minimumVoltageStep(chart::VoltageView view)
{
    return view == chart::VoltageView::Volts ? 0.01 : 0.1;
}

QColor toQColor(const Rgb &c)
{
    return QColor(c.red, c.green, c.blue);
}

// Decimals that show every multiple of `step` exactly (0.5: one, 0.25: two).
int decimalsOf(double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 2;
    for (int decimals = 0; decimals < 15; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled)
            return decimals;
    }
    return 15;
}

} // namespace

SelfDischargeChart::SelfDischargeChart(QWidget *parent) : QWidget(parent), m_followButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("ChartCHDCH"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    const chart::TimeAxisScale startTime;
    m_timeAxis = {{0.0, startTime.maximum}, startTime.desiredIncrement, startTime.minorTickCount,
        tr(chart::InitialTimeTitle), decimalsOf(startTime.desiredIncrement)};
    const chart::VoltageScale startVolts;
    m_voltageAxis = {
        {startVolts.minimum, startVolts.maximum}, startVolts.step, 1, tr(VoltageTitle), decimalsOf(startVolts.step)};
    applyAppearance(chart::chartAppearance(StationState(), false));

    m_followButton->setObjectName(QStringLiteral("ButtonChartAuto"));
    m_followButton->setText(tr("авто"));
    m_followButton->setCheckable(true);
    m_followButton->setChecked(true);
    m_followButton->setFocusPolicy(Qt::NoFocus);
    m_followButton->setToolTip(tr("Нажато: оси следуют за тестом. Нажать: вернуть автоматический масштаб.") +
        QStringLiteral("\n\n") + ChartCursors::helpText());
    m_followButton->resize(36, 17);
    connect(m_followButton, &QToolButton::clicked, this, [this] { followTest(); });
    setToolTip(ChartCursors::helpText());
    layoutAxes();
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
    if (!m_model.timeTitle().isEmpty())
        m_timeAxis.title = tr(m_model.timeTitle().toUtf8().constData());
    if (m_model.scale())
        m_ladder = *m_model.scale();
    const bool appended = change.kind == chart::ChartLogModel::Change::Kind::Appended;
    if (!appended)
        m_cursors.forgetAll();
    else if (change.firstInserted < qsizetype(m_model.days().size()))
        m_cursors.measurementsAdded(m_model.days()[size_t(change.firstInserted)], m_model.days(), m_model.points());
    const double unitRatio = m_model.unitsPerDay() / unitsPerDayBefore;
    if (!m_following && unitRatio != 1.0)
        m_viewTime = chart::withinLimits({m_viewTime.min * unitRatio, m_viewTime.max * unitRatio}, chart::TimeLimits);
    measureGaps(!appended);

    const bool axesMoved = layoutAxes();
    const bool startMoved = m_voltageView == chart::VoltageView::ChangeFromStart && change.firstInserted == 0;
    if (appended && !axesMoved && !change.unitChanged && !startMoved && unitRatio == 1.0 &&
        plotInPixels() == m_shownFor) {
        m_screen.grow(m_model.points(), frameFor({}, mainVoltage()), change.firstInserted);
        update();
        return;
    }
    redrawAll();
}

void SelfDischargeChart::measureGaps(bool whole)
{
    // The median step moves slowly as a test grows: it is looked at again once the
    // test has a hundredth more measurements.
    const std::vector<double> &days = m_model.days();
    if (whole || days.size() < 64 || double(days.size()) >= 1.01 * double(m_gapsCountedAt)) {
        m_longestStepDays = gaps::longestLine(days);
        m_gapsCountedAt = days.size();
    }
}

double SelfDischargeChart::longestStep() const
{
    return m_longestStepDays * m_model.unitsPerDay();
}

void SelfDischargeChart::applyAppearance(const chart::ChartAppearance &a)
{
    if (m_appearanceApplied && a == m_appearance)
        return;
    const bool markersChanged = !m_appearanceApplied || a.markersShown != m_appearance.markersShown;
    m_appearance = a;
    m_appearanceApplied = true;
    if (markersChanged)
        redrawMain();
    update();
}

void SelfDischargeChart::addReferences(const QList<chart::ReferenceCurve> &references)
{
    if (!m_references.add(references))
        return;
    layoutAxes();
    redrawAll();
    emit referencesChanged(referenceCount());
}

void SelfDischargeChart::clearReferences()
{
    if (!m_references.clear())
        return;
    layoutAxes();
    redrawAll();
    emit referencesChanged(0);
}

QList<QList<QPointF>> SelfDischargeChart::referencePoints() const
{
    QList<QList<QPointF>> result;
    for (const auto &curve : m_references.curves())
        result.append(curve->screen.shown());
    return result;
}

QColor SelfDischargeChart::referenceColour(int index) const
{
    return m_references.curves().at(size_t(index))->colour;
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
        {after(before.inverse(m_viewVoltage.min)), after(before.inverse(m_viewVoltage.max))}, chart::VoltageLimits);
    m_voltageAxis.title = tr(view == chart::VoltageView::Volts ? VoltageTitle : ChangeTitle);
    layoutAxes();
    redrawAll();
}

void SelfDischargeChart::setFitCurve(const FitCurve &curve)
{
    m_fit = curve;
    update();
}

QList<QPointF> SelfDischargeChart::fitPoints() const
{
    QList<QPointF> result;
    const chart::Affine toY = mainVoltage();
    for (const QPointF &p : m_fit.fitted) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            result.append(QPointF(p.x() * m_model.unitsPerDay(), toY(p.y())));
    }
    return result;
}

QList<QPointF> SelfDischargeChart::projectionPoints() const
{
    QList<QPointF> result;
    const chart::Affine toY = mainVoltage();
    for (const QPointF &p : m_fit.projection) {
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            result.append(QPointF(p.x() * m_model.unitsPerDay(), toY(p.y())));
    }
    return result;
}

double SelfDischargeChart::timeAxisEndDays() const
{
    return m_timeAxis.range.max / m_model.unitsPerDay();
}

// --- Axes ------------------------------------------------------------------------------

chart::Affine SelfDischargeChart::mainVoltage() const
{
    const QList<QPointF> &points = m_model.points();
    return chart::drawnVoltage(m_voltageView, points.isEmpty() ? 0.0 : points.constFirst().y());
}

std::optional<chart::AxisRange> SelfDischargeChart::automaticVoltageRange() const
{
    std::optional<chart::AxisRange> range = m_references.voltageRange(m_voltageView);
    if (const auto volts = m_model.voltageRange()) {
        const chart::Affine drawn = mainVoltage();
        const chart::AxisRange own{drawn(volts->first), drawn(volts->second)};
        range = range ? chart::AxisRange{std::min(range->min, own.min), std::max(range->max, own.max)} : own;
    }
    return range;
}

std::optional<chart::AxisRange> SelfDischargeChart::voltageRangeInView(const chart::AxisRange &time) const
{
    const double unitsPerDay = m_model.unitsPerDay();
    std::optional<chart::AxisRange> range =
        m_references.voltageRange(m_voltageView, time.min / unitsPerDay, time.max / unitsPerDay);
    const QList<QPointF> &points = m_model.points();
    const auto before = [](const QPointF &p, double x) { return p.x() < x; };
    auto from = std::lower_bound(points.cbegin(), points.cend(), time.min, before);
    double lowest = INFINITY;
    double highest = -INFINITY;
    for (; from != points.cend() && from->x() <= time.max; ++from) {
        if (!std::isfinite(from->y()))
            continue;
        lowest = std::min(lowest, from->y());
        highest = std::max(highest, from->y());
    }
    if (lowest <= highest) {
        const chart::Affine drawn = mainVoltage();
        const chart::AxisRange own{drawn(lowest), drawn(highest)};
        range = range ? chart::AxisRange{std::min(range->min, own.min), std::max(range->max, own.max)} : own;
    }
    return range;
}

bool SelfDischargeChart::layoutAxes()
{
    const chart::AxisRange timeBefore = timeRange();
    const chart::AxisRange voltageBefore = voltageRange();
    m_scaledFor = voltageLabelRoom();
    const auto automaticScale = [this](const chart::AxisRange &range) {
        const chart::VoltageScale scale =
            chart::automaticVoltageScale(range.min, range.max, m_scaledFor, minimumVoltageStep(m_voltageView));
        m_voltageAxis.range = {scale.minimum, scale.maximum};
        m_voltageAxis.interval = scale.step;
    };
    if (m_following) {
        m_desiredIncrement = m_ladder.desiredIncrement;
        m_timeAxis.minorTicks = m_ladder.minorTickCount;
        m_timeAxis.range = {0.0, m_ladder.maximum};
        if (const auto range = automaticVoltageRange())
            automaticScale(*range);
    } else {
        m_desiredIncrement = chart::labelStep(m_viewTime, MostZoomedTimeLabels);
        m_timeAxis.minorTicks = chart::minorTicksForStep(m_desiredIncrement);
        m_timeAxis.range = m_viewTime;
        const std::optional<chart::AxisRange> inView = m_voltageByHand ? std::nullopt : voltageRangeInView(m_viewTime);
        if (inView) {
            automaticScale(*inView);
            m_viewVoltage = m_voltageAxis.range;
        } else {
            m_voltageAxis.range = m_viewVoltage;
            m_voltageAxis.interval = chart::niceStep(m_viewVoltage.span(), m_scaledFor);
        }
    }
    m_voltageAxis.decimals = decimalsOf(m_voltageAxis.interval);
    layoutPlot();
    m_timeAxis.interval = timeLabelInterval(m_timeAxis.range, m_desiredIncrement);
    m_timeAxis.decimals = decimalsOf(m_timeAxis.interval);
    update();
    return timeRange() != timeBefore || voltageRange() != voltageBefore;
}

void SelfDischargeChart::layoutPlot()
{
    plot::Frame axes;
    axes.time = m_timeAxis;
    axes.voltage = m_voltageAxis;
    m_plot = plot::plotArea(QRectF(rect()), axes, style());
}

double SelfDischargeChart::timeLabelInterval(const chart::AxisRange &range, double desired) const
{
    const double span = range.span();
    const double width = m_plot.width();
    double interval = desired;
    if (width >= 1 && span > 0 && interval > 0) {
        // The widest label is the maximum or the one before it ("9,5" beside "10").
        const QFontMetricsF metrics(font());
        const QLocale locale;
        const int decimals = decimalsOf(desired);
        const double last = std::floor(range.max / interval) * interval;
        const qreal label = std::max(metrics.horizontalAdvance(plot::axisLabel(last, decimals, locale)),
            metrics.horizontalAdvance(plot::axisLabel(last - interval, decimals, locale)));
        const qreal needed = label + metrics.averageCharWidth();
        // Like the desired increment but wider where its labels would not fit: 2, 5, 10, 20 ... times.
        for (double decade = 1.0; width * interval / span < needed && interval < span; decade *= 10.0) {
            for (const double factor : {2.0, 5.0, 10.0}) {
                interval = desired * factor * decade;
                if (width * interval / span >= needed)
                    break;
            }
        }
    }
    // The labels stay bounded whatever the range.
    if (!(interval >= span / MaxTimeTicks))
        interval = span > 0 ? span / MaxTimeTicks : 1.0;
    return interval;
}

int SelfDischargeChart::voltageLabelRoom() const
{
    const qreal height = m_plot.height();
    if (height < 1)
        return chart::VoltageScale().intervals;
    // A label and a blank line's worth of room between labels.
    const qreal perLabel = 2.0 * QFontMetricsF(font()).height();
    return std::clamp(int(height / perLabel), 2, 20);
}

// --- Drawing ---------------------------------------------------------------------------

plot::Style SelfDischargeChart::style() const
{
    plot::Style s;
    s.labels = font();
    s.titles = font();
    s.titles.setBold(true);
    return s;
}

plot::Frame SelfDischargeChart::frame() const
{
    plot::Frame f;
    f.time = m_timeAxis;
    f.voltage = m_voltageAxis;
    f.background = toQColor(m_appearance.backWall);
    f.grid = toQColor(m_appearance.grid);
    f.legend = referenceCount() > 0 || !m_fit.fitted.isEmpty();
    const double unitsPerDay = m_model.unitsPerDay();
    for (const auto &reference : m_references.curves()) {
        plot::Curve curve;
        curve.points = reference->screen.shown();
        curve.colour = reference->colour;
        curve.longestStep = reference->longestStep * unitsPerDay;
        curve.legend = reference->caption;
        f.curves.push_back(curve);
    }
    plot::Curve test;
    test.name = CurveName;
    test.points = m_screen.shown();
    test.colour = toQColor(m_appearance.curve);
    test.markers = m_appearance.markersShown;
    test.markerFill = toQColor(m_appearance.markerFill);
    test.longestStep = longestStep();
    test.legend = tr("Этот тест");
    f.curves.push_back(test);
    const auto fit = [&](const QList<QPointF> &points, Qt::PenStyle pen, const QString &legend) {
        plot::Curve curve;
        curve.points = points;
        curve.colour = FitColour;
        curve.width = 1.5;
        curve.style = pen;
        curve.legend = legend;
        f.curves.push_back(curve);
    };
    if (!m_fit.fitted.isEmpty())
        fit(fitPoints(), Qt::SolidLine, tr("Аппроксимация"));
    if (!m_fit.projection.isEmpty())
        fit(projectionPoints(), Qt::DashLine, tr("Прогноз"));
    const chart::Affine drawn = mainVoltage();
    if (const auto &hover = m_cursors.hover())
        f.hover = QPointF(hover->days * unitsPerDay, drawn(hover->volts));
    for (int i : {0, 1}) {
        if (const auto &placed = m_cursors.cursor(i))
            f.cursors[size_t(i)] = placed->days * unitsPerDay;
    }
    f.readout = readout();
    return f;
}

QStringList SelfDischargeChart::readout() const
{
    return m_cursors.readout(
        m_model.unitsPerDay(), mainVoltage(), m_voltageView == chart::VoltageView::ChangeFromStart);
}

QStringList SelfDischargeChart::legend() const
{
    const plot::Frame f = frame();
    QStringList lines;
    if (!f.legend)
        return lines;
    for (const plot::Curve &curve : f.curves) {
        if (!curve.legend.isEmpty())
            lines.append(curve.legend);
    }
    return lines;
}

void SelfDischargeChart::paintChart(QPainter &painter, const QPointF &at) const
{
    painter.save();
    painter.translate(at);
    painter.fillRect(rect(), Qt::white);
    plot::drawPlot(painter, m_plot, frame(), style());
    painter.restore();
}

void SelfDischargeChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChart(painter);
}

QRectF SelfDischargeChart::plotInPixels() const
{
    if (m_plot.width() < 1 || m_plot.height() < 1)
        return UnknownPlotPixels;
    const qreal ratio = devicePixelRatioF();
    return QRectF(m_plot.topLeft() * ratio, m_plot.size() * ratio);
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
    const chart::AxisRange time = timeRange();
    const chart::AxisRange volts = voltageRange();
    return {pixelAxis(time.min, time.max, plot.left(), plot.width(), false),
        pixelAxis(volts.min, volts.max, plot.top(), plot.height(), true), toX, toY, m_appearance.markersShown, time.min,
        time.max};
}

void SelfDischargeChart::redrawAll()
{
    m_shownFor = plotInPixels();
    redrawMain();
    redrawReferences();
    update();
}

void SelfDischargeChart::redrawMain()
{
    m_screen.show(m_model.points(), frameFor({}, mainVoltage()));
}

void SelfDischargeChart::redrawReferences()
{
    for (const auto &reference : m_references.curves()) {
        chart::ScreenFrame frame =
            frameFor({0.0, m_model.unitsPerDay()}, chart::drawnVoltage(m_voltageView, reference->startVolts));
        frame.markers = false;
        reference->screen.show(reference->aligned, frame);
    }
}

chart::PlotPixels SelfDischargeChart::pixels() const
{
    return {m_plot, {timeRange(), voltageRange()}};
}

QPointF SelfDischargeChart::positionOf(const QPointF &value) const
{
    return pixels().positionOf(value.x(), value.y());
}

// --- The operator's view -------------------------------------------------------------------

void SelfDischargeChart::leaveAutomatic()
{
    if (!m_following)
        return;
    m_viewTime = chart::withinLimits(timeRange(), chart::TimeLimits);
    m_viewVoltage = chart::withinLimits(voltageRange(), chart::VoltageLimits);
    m_following = false;
    m_followButton->setChecked(false);
    emit followingChanged(false);
}

void SelfDischargeChart::take(const chart::NavigationStep &step)
{
    switch (step.kind) {
    case chart::NavigationStep::Kind::Follow: followTest(); return;
    case chart::NavigationStep::Kind::ClearCursors: clearCursors(); return;
    case chart::NavigationStep::Kind::View: break;
    }
    const bool voltageByHand = m_voltageByHand || step.voltageByHand;
    // Zoomed back out to the whole test: it is followed again as it grows.
    if (!voltageByHand && chart::showsWholeTest(step.view.time, m_ladder.maximum)) {
        followTest();
        return;
    }
    leaveAutomatic();
    m_voltageByHand = voltageByHand;
    m_viewTime = chart::withinLimits(step.view.time, chart::TimeLimits);
    m_viewVoltage = chart::withinLimits(step.view.voltage, chart::VoltageLimits);
    layoutAxes();
    redrawAll();
}

void SelfDischargeChart::showRanges(const chart::AxisRange &time, const chart::AxisRange &voltage)
{
    take({chart::NavigationStep::Kind::View, {time, voltage}, true});
}

void SelfDischargeChart::followTest()
{
    const bool changed = !m_following;
    m_following = true;
    m_voltageByHand = false;
    m_followButton->setChecked(true);
    layoutAxes();
    redrawAll();
    if (changed)
        emit followingChanged(true);
}

void SelfDischargeChart::placeCursor(int which, const Measurement &at)
{
    m_cursors.place(which, at, m_model.days(), m_model.points());
    update();
}

void SelfDischargeChart::clearCursors()
{
    m_cursors.clearCursors();
    update();
}

std::optional<qsizetype> SelfDischargeChart::measurementNear(const QPointF &position) const
{
    if (m_plot.width() < 1 || m_plot.height() < 1)
        return std::nullopt;
    const QList<QPointF> &points = m_model.points();
    const chart::AxisRange time = timeRange();
    const auto before = [](const QPointF &p, double x) { return p.x() < x; };
    const auto after = [](double x, const QPointF &p) { return x < p.x(); };
    const qsizetype from = std::lower_bound(points.cbegin(), points.cend(), time.min, before) - points.cbegin();
    const qsizetype to = std::upper_bound(points.cbegin(), points.cend(), time.max, after) - points.cbegin();
    const chart::Affine drawn = mainVoltage();
    const chart::PlotPixels plot = pixels();
    return chart::nearestPoint(points, from, to,
        {plot.timeAt(position.x()), drawn.inverse(plot.voltageAt(position.y()))}, m_plot.width() / time.span(),
        m_plot.height() / voltageRange().span() * drawn.scale);
}

Measurement SelfDischargeChart::measurementAt(qsizetype index) const
{
    return {m_model.days()[size_t(index)], m_model.points().at(index).y()};
}

void SelfDischargeChart::hoverAt(std::optional<QPointF> position)
{
    std::optional<Measurement> found;
    if (position && m_plot.contains(*position)) {
        if (const auto index = measurementNear(*position))
            found = measurementAt(*index);
    }
    if (m_cursors.hoverOn(found))
        update();
}

void SelfDischargeChart::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    event->accept();
    if (notches == 0)
        return;
    take(chart::wheelStep(pixels(), event->position(), notches, event->modifiers() & Qt::ControlModifier));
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
            if (const auto index = measurementNear(m_pressedAt))
                placeCursor(modifiers & Qt::ShiftModifier ? 0 : 1, measurementAt(*index));
            return;
        }
        m_drag = Drag::Pan;
        m_pressed = pixels();
    } else if (event->button() == Qt::RightButton) {
        m_drag = Drag::Box;
        if (!m_rubberBand)
            m_rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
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
            setCursor(Qt::ClosedHandCursor);
        m_dragged = true;
        hoverAt(std::nullopt);
        take(chart::dragStep(m_pressed, moved));
    } else if (m_drag == Drag::Box) {
        m_rubberBand->setGeometry(QRect(m_pressedAt, position).normalized());
    } else {
        hoverAt(event->position());
    }
}

void SelfDischargeChart::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_drag == Drag::Box && event->button() == Qt::RightButton) {
        m_rubberBand->hide();
        if (const auto step = chart::boxStep(pixels(), QRectF(m_pressedAt, event->position())))
            take(*step);
    }
    if (m_dragged)
        unsetCursor();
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
    const auto step =
        chart::keyStep({timeRange(), voltageRange()}, event->key(), event->modifiers() & Qt::ControlModifier);
    if (!step) {
        QWidget::keyPressEvent(event);
        return;
    }
    take(*step);
    event->accept();
}

void SelfDischargeChart::leaveEvent(QEvent *event)
{
    hoverAt(std::nullopt);
    QWidget::leaveEvent(event);
}

void SelfDischargeChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // In the corner below the voltage labels, beside the time axis's first label.
    m_followButton->move(2, height() - m_followButton->height() - 2);
    layoutAxes();
    if (plotInPixels() != m_shownFor)
        redrawAll();
}

void SelfDischargeChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layoutAxes();
        redrawAll();
    }
}
