#pragma once

#include "ChartCursors.h"
#include "ChartReferences.h"
#include "analysis/FitCurve.h"
#include "analysis/LossBetween.h"
#include "chart/ChartAppearance.h"
#include "chart/ChartLogModel.h"
#include "chart/ChartModel.h"
#include "chart/ChartNavigation.h"
#include "chart/ChartScale.h"
#include "chart/ChartViewport.h"
#include "chart/ReferenceCurve.h"
#include "chart/plot/PlotFrame.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

class QRubberBand;
class QToolButton;

// The voltage-over-time chart `ChartCHDCH` with its curve `LineSeriesCHDCHU`, drawn by
// the station's own plot drawing (the picture and the PDF report use the same). It
// shows the chart model of the log and the operator's colours; the model's points are
// kept whole, the plot gets as many of those in view as its pixels can show.
//
// The operator may zoom and pan (the view then stays where it is while measurements
// arrive), go back to the automatic axes, read the measurement under the pointer,
// place two cursors, and lay other tests over this one in colours of their own.
class SelfDischargeChart : public QWidget {
    Q_OBJECT

public:
    explicit SelfDischargeChart(QWidget *parent = nullptr);
    ~SelfDischargeChart() override;

    // RebuildChart: the chart follows the log as it stands. A log that only grew since
    // the last call costs its new lines; nothing at all without a results file.
    void showLog(const QStringList &lines, bool hasResultsFile);
    // One rebuild from content computed elsewhere: nothing when the content says so,
    // otherwise the whole curve is replaced in one step and the axes follow.
    void apply(const chart::ChartContent &content);
    // Colours and markers; cheap when nothing changed, so the 200 ms refresh may call it.
    void applyAppearance(const chart::ChartAppearance &appearance);
    const chart::ChartAppearance &appearance() const { return m_appearance; }

    // Curves of other tests, aligned at their own first measurement. Never part of the
    // log. Beyond MaxReferences the oldest gives way.
    void addReference(const chart::ReferenceCurve &reference) { addReferences({reference}); }
    // Several at once: the axes and the curves are laid out once for all of them.
    void addReferences(const QList<chart::ReferenceCurve> &references);
    void clearReferences();
    int referenceCount() const { return m_references.count(); }
    QStringList referenceCaptions() const { return m_references.captions(); }
    const ChartReferences &references() const { return m_references; }
    static constexpr int MaxReferences = ChartReferences::Most;

    // Voltages as they are, or every curve as its change from its own start (mV).
    void setVoltageView(chart::VoltageView view);
    chart::VoltageView voltageView() const { return m_voltageView; }

    // The fitted curve (solid) and its projection to the end voltage (dashed), in days
    // and volts; an empty curve draws nothing.
    void setFitCurve(const FitCurve &curve);
    // The time at the time axis's right edge in days: how far a projection is worth drawing.
    double timeAxisEndDays() const;

    // Whether the axes follow the test (automatic), or stay where the operator put them.
    bool followsTest() const { return m_following; }
    void followTest();
    // The operator's view: both ranges fixed until followTest().
    void showRanges(const chart::AxisRange &time, const chart::AxisRange &voltage);
    // Whether the voltage axis fits what is in view as the time axis is zoomed and
    // moved: until the operator sets the voltage range himself.
    bool voltageFitsView() const { return !m_voltageByHand; }

    // The measurements the cursors stand on (days, volts); empty when not placed.
    std::optional<Measurement> cursor(int which) const { return m_cursors.cursor(which); }
    void placeCursor(int which, const Measurement &at);
    void clearCursors();
    // Between the two cursors: Δt, ΔU and the rate fitted through every measurement
    // from one to the other, as the analysis fits its window.
    const std::optional<LossBetween> &cursorSpan() const { return m_cursors.span(); }
    // The readout box's lines: the measurement under the pointer, the cursors, the span.
    QStringList readout() const;
    // The legend's lines, shown with comparison curves or a fit: this test, each
    // comparison (its Object and file), the fit and its projection.
    QStringList legend() const;

    // What the plot draws as it stands, and the drawing's look on this screen.
    plot::Frame frame() const;
    plot::Style style() const;
    const plot::Axis &timeAxis() const { return m_timeAxis; }
    const plot::Axis &voltageAxis() const { return m_voltageAxis; }
    // The test's curve as the plot gets it (reduced to what its pixels show).
    const QList<QPointF> &shownPoints() const { return m_screen.shown(); }
    QList<QPointF> fitPoints() const;
    QList<QPointF> projectionPoints() const;
    // The comparison curves as drawn (x in the time axis's unit).
    QList<QList<QPointF>> referencePoints() const;
    QColor referenceColour(int index) const;
    QToolButton *followButton() const { return m_followButton; }
    // The ladder's increment; the labels take a wider one where they would not fit.
    double desiredTimeIncrement() const { return m_desiredIncrement; }
    // The model's points as last applied, before any reduction for the screen.
    const QList<QPointF> &modelPoints() const { return m_model.points(); }
    // The longest step of the test's curve drawn as a line, in the time axis's unit.
    double longestStep() const;
    // The plot inside the axes, and the position there of a value pair (time in the
    // axis unit, voltage as drawn), in the widget's coordinates.
    QRectF plotArea() const { return m_plot; }
    QPointF positionOf(const QPointF &value) const;
    // The chart as the widget paints it, without the "авто" button, into `painter` at `at`.
    void paintChart(QPainter &painter, const QPointF &at = QPointF()) const;

    // The curve's name as the station's controls have always called it.
    static inline const QString CurveName = QStringLiteral("LineSeriesCHDCHU");
    // The most label steps the time axis takes across its range.
    static constexpr int MaxTimeTicks = 100;
    // An operator's view of the time axis shows at most this many labels (half as many at least).
    static constexpr int MostZoomedTimeLabels = 8;
    static constexpr double ZoomStep = chart::ZoomStep;
    static constexpr double PanStep = chart::PanStep;

signals:
    void followingChanged(bool following);
    void referencesChanged(int count);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Drag { None, Pan, Box };

    void modelChanged(const chart::ChartLogModel::Change &change, double unitsPerDayBefore);
    bool layoutAxes();
    void layoutPlot();
    std::optional<chart::AxisRange> automaticVoltageRange() const;
    std::optional<chart::AxisRange> voltageRangeInView(const chart::AxisRange &time) const;
    double timeLabelInterval(const chart::AxisRange &range, double desired) const;
    int voltageLabelRoom() const;
    QRectF plotInPixels() const;
    chart::ScreenFrame frameFor(const chart::Affine &toX, const chart::Affine &toY) const;
    chart::Affine mainVoltage() const;
    chart::PlotPixels pixels() const;
    void redrawAll();
    void redrawMain();
    void redrawReferences();
    void measureGaps(bool whole);

    chart::AxisRange timeRange() const { return m_timeAxis.range; }
    chart::AxisRange voltageRange() const { return m_voltageAxis.range; }
    void leaveAutomatic();
    void take(const chart::NavigationStep &step);
    std::optional<qsizetype> measurementNear(const QPointF &position) const;
    Measurement measurementAt(qsizetype index) const;
    void hoverAt(std::optional<QPointF> position);

    chart::ChartLogModel m_model;
    chart::ScreenPoints m_screen;
    ChartReferences m_references;
    ChartCursors m_cursors;
    FitCurve m_fit;

    plot::Axis m_timeAxis;
    plot::Axis m_voltageAxis;
    QRectF m_plot;
    chart::TimeAxisScale m_ladder; // the automatic time axis, as the model last gave it
    double m_desiredIncrement = chart::TimeAxisScale().desiredIncrement;
    int m_scaledFor = 0; // label room the voltage scale was last chosen for
    QRectF m_shownFor; // plot, in device pixels, the curves were last reduced for
    bool m_following = true;
    bool m_voltageByHand = false;
    chart::AxisRange m_viewTime; // the operator's view while not following
    chart::AxisRange m_viewVoltage;
    chart::VoltageView m_voltageView = chart::VoltageView::Volts;
    double m_longestStepDays = 0; // of the test's curve; a longer step is a hole
    size_t m_gapsCountedAt = 0;

    QToolButton *m_followButton;
    Drag m_drag = Drag::None;
    QPoint m_pressedAt;
    bool m_dragged = false;
    chart::PlotPixels m_pressed;
    QRubberBand *m_rubberBand = nullptr;

    chart::ChartAppearance m_appearance;
    bool m_appearanceApplied = false;
};
