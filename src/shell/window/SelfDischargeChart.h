#pragma once

#include "results/ChartAppearance.h"
#include "results/ChartModel.h"
#include "results/ChartScale.h"

#include <QChartView>
#include <QList>
#include <QPointF>

class QLineSeries;
class QValueAxis;

// The voltage-over-time chart `ChartCHDCH` with its one series `LineSeriesCHDCHU`.
// It shows what the chart model computed from the log and the operator's colours;
// the model's points are kept whole, the series gets as many as the plot can show.
class SelfDischargeChart : public QChartView {
    Q_OBJECT

public:
    explicit SelfDischargeChart(QWidget *parent = nullptr);

    // One rebuild: nothing when the content says so, otherwise the whole series is
    // replaced in one step and the axes follow.
    void apply(const chart::ChartContent &content);
    // Colours and markers; cheap when nothing changed, so the 200 ms refresh may call it.
    void applyAppearance(const chart::ChartAppearance &appearance);

    QLineSeries *series() const { return m_series; }
    QValueAxis *timeAxis() const { return m_time; }
    QValueAxis *leftAxis() const { return m_left; }
    QValueAxis *rightAxis() const { return m_right; }
    // The ladder's increment; the labels take a wider one where they would not fit.
    double desiredTimeIncrement() const { return m_desiredIncrement; }
    // The model's points as last applied, before any reduction for the screen.
    const QList<QPointF> &modelPoints() const { return m_points; }

    static constexpr qreal MarkerDiameter = 5;
    // The most label steps the time axis takes across its range.
    static constexpr int MaxTimeTicks = 100;

private:
    void showPoints();
    void rescaleVoltage();
    int voltageLabelRoom() const;
    QRectF plotInPixels() const;
    double timeLabelInterval(double min, double max) const;
    void setTimeAxis(double min, double max);
    void fitTimeLabels();
    void setMarkers(bool shown);

    QLineSeries *m_series;
    QValueAxis *m_time;
    QValueAxis *m_left;
    QValueAxis *m_right;
    QList<QPointF> m_points;
    QRectF m_shownFor; // plot, in device pixels, the series was last reduced for
    double m_desiredIncrement = chart::TimeAxisScale().desiredIncrement;
    int m_scaledFor = 0; // label room the voltage scale was last chosen for
    chart::ChartAppearance m_appearance;
    bool m_appearanceApplied = false;
};
