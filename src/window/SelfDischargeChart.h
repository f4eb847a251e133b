#pragma once

#include "analysis/FitCurve.h"
#include "analysis/LossBetween.h"
#include "chart/ChartAppearance.h"
#include "chart/ChartLogModel.h"
#include "chart/ChartModel.h"
#include "chart/ChartScale.h"
#include "chart/ChartViewport.h"
#include "chart/ReferenceCurve.h"

#include <QChartView>
#include <QList>
#include <QPointF>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class ChartOverlay;
class QLineSeries;
class QRubberBand;
class QToolButton;
class QValueAxis;

// The voltage-over-time chart `ChartCHDCH` with its one series `LineSeriesCHDCHU`.
// It shows the chart model of the log and the operator's colours; the model's points
// are kept whole, the series gets as many of those in view as the plot can show.
//
// The operator may zoom and pan (the view then stays where it is while measurements
// arrive), go back to the automatic axes, read the measurement under the pointer,
// place two cursors, and lay other tests over this one as thin grey curves.
class SelfDischargeChart : public QChartView {
    Q_OBJECT

public:
    explicit SelfDischargeChart(QWidget *parent = nullptr);
    ~SelfDischargeChart() override;

    // RebuildChart: the chart follows the log as it stands. A log that only grew since
    // the last call costs its new lines; nothing at all without a results file.
    void showLog(const QStringList &lines, bool hasResultsFile);
    // One rebuild from content computed elsewhere: nothing when the content says so,
    // otherwise the whole series is replaced in one step and the axes follow.
    void apply(const chart::ChartContent &content);
    // Colours and markers; cheap when nothing changed, so the 200 ms refresh may call it.
    void applyAppearance(const chart::ChartAppearance &appearance);

    // Curves of other tests, aligned at their own first measurement. Never part of the
    // log. Beyond MaxReferences the oldest gives way.
    void addReference(const chart::ReferenceCurve &reference) { addReferences({reference}); }
    // Several at once: the axes and the curves are laid out once for all of them.
    void addReferences(const QList<chart::ReferenceCurve> &references);
    void clearReferences();
    int referenceCount() const { return int(m_references.size()); }
    QStringList referenceCaptions() const;
    static constexpr int MaxReferences = 8;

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

    // The measurements the cursors stand on (days, volts); empty when not placed.
    std::optional<Measurement> cursor(int which) const { return m_cursors[size_t(which)]; }
    void placeCursor(int which, const Measurement &at);
    void clearCursors();
    // Between the two cursors: Δt, ΔU and the rate fitted through every measurement
    // from one to the other, as the analysis fits its window.
    const std::optional<LossBetween> &cursorSpan() const { return m_span; }
    // The label's lines: the measurement under the pointer, the cursors, the reference curves.
    QStringList readout() const;

    QLineSeries *series() const { return m_series; }
    QValueAxis *timeAxis() const { return m_time; }
    QValueAxis *leftAxis() const { return m_left; }
    QValueAxis *rightAxis() const { return m_right; }
    QLineSeries *fitSeries() const { return m_fitSeries; }
    QLineSeries *projectionSeries() const { return m_projectionSeries; }
    QList<QLineSeries *> referenceSeries() const;
    QToolButton *followButton() const { return m_followButton; }
    // The ladder's increment; the labels take a wider one where they would not fit.
    double desiredTimeIncrement() const { return m_desiredIncrement; }
    // The model's points as last applied, before any reduction for the screen.
    const QList<QPointF> &modelPoints() const { return m_model.points(); }
    // The plot's position of a value pair (time in the axis unit, voltage as drawn).
    QPointF positionOf(const QPointF &value) const;

    static constexpr qreal MarkerDiameter = 5;
    // The most label steps the time axis takes across its range.
    static constexpr int MaxTimeTicks = 100;
    // One wheel notch or one + / - key: the span shrinks to this share.
    static constexpr double ZoomStep = 0.8;
    // One arrow key: this share of the span.
    static constexpr double PanStep = 0.1;

signals:
    void followingChanged(bool following);
    void referencesChanged(int count);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Reference;
    enum class Drag { None, Pan, Box };

    void modelChanged(const chart::ChartLogModel::Change &change, double unitsPerDayBefore);
    bool layoutAxes();
    void setTimeAxis(double min, double max);
    void setVoltageAxes(const chart::AxisRange &range, std::optional<int> fixedIntervals, double interval);
    std::optional<chart::AxisRange> automaticVoltageRange() const;
    double timeLabelInterval(double min, double max) const;
    void fitTimeLabels();
    int voltageLabelRoom() const;
    QRectF plotInPixels() const;
    chart::ScreenFrame frameFor(const chart::Affine &toX, const chart::Affine &toY) const;
    chart::Affine mainVoltage() const;
    void redrawAll();
    void redrawMain();
    void redrawReferences();
    void redrawFit();
    void showOverlay();
    void setMarkers(bool shown);

    chart::AxisRange timeRange() const;
    chart::AxisRange voltageRange() const;
    void leaveAutomatic();
    void changeView(const chart::AxisRange &time, const chart::AxisRange &voltage);
    double timeAt(qreal x) const;
    double voltageAt(qreal y) const;
    std::optional<qsizetype> measurementNear(const QPointF &position) const;
    Measurement measurementAt(qsizetype index) const;
    void measureSpan();
    void hoverAt(std::optional<QPointF> position);

    QLineSeries *m_series;
    QValueAxis *m_time;
    QValueAxis *m_left;
    QValueAxis *m_right;
    QLineSeries *m_fitSeries;
    QLineSeries *m_projectionSeries;
    std::array<QLineSeries *, MaxReferences> m_referenceSeries{};
    chart::ChartLogModel m_model;
    chart::ScreenPoints m_screen;
    std::vector<std::unique_ptr<Reference>> m_references;
    FitCurve m_fit;

    chart::TimeAxisScale m_ladder; // the automatic time axis, as the model last gave it
    double m_desiredIncrement = chart::TimeAxisScale().desiredIncrement;
    int m_scaledFor = 0; // label room the voltage scale was last chosen for
    QRectF m_shownFor; // plot, in device pixels, the series was last reduced for
    bool m_following = true;
    chart::AxisRange m_viewTime; // the operator's view while not following
    chart::AxisRange m_viewVoltage;
    chart::VoltageView m_voltageView = chart::VoltageView::Volts;

    std::array<std::optional<Measurement>, 2> m_cursors;
    std::optional<LossBetween> m_span;
    std::optional<Measurement> m_hover;
    std::unique_ptr<ChartOverlay> m_overlay;
    QToolButton *m_followButton;

    Drag m_drag = Drag::None;
    QPoint m_pressedAt;
    bool m_dragged = false;
    chart::AxisRange m_pressedTime;
    chart::AxisRange m_pressedVoltage;
    QRubberBand *m_rubberBand = nullptr;

    chart::ChartAppearance m_appearance;
    bool m_appearanceApplied = false;
};
