#pragma once

#include "chart/ChartColours.h"
#include "panel/PanelRefresh.h"

#include <QWidget>

class ChartWindow;
class ColourSwatch;
class QLabel;
class QCheckBox;
class QPushButton;
class SelfDischargeChart;
class StartStopRow;

// Page "График U": the self-discharge chart, its points option, its picture, the
// three colour panels (curve, background, grid) and the comparison with other tests.
class ChartPage : public QWidget {
    Q_OBJECT

public:
    explicit ChartPage(QWidget *parent = nullptr);

    SelfDischargeChart &chart() const { return *m_chart; }
    // "Точки": markers on every measurement.
    bool pointsShown() const;
    void setPointsShown(bool shown);

    void showPanel(const ChartPageView &view, const StartStopView &startStop);
    // While files for comparison are read, another choice waits.
    void setComparisonBusy(bool busy);
    // "Открыть в отдельном окне": the chart in a resizable window of its own.
    void openChartWindow();
    ChartWindow &chartWindow() const { return *m_window; }

signals:
    void startRequested();
    void stopRequested();
    void pointsClicked();
    void savePictureRequested();
    // "Сравнить...": other tests' results files to lay over the chart.
    void compareRequested();
    void colourClicked(chart::ColourPanel panel);

protected:
    // The chart takes the keys as soon as its page shows.
    void showEvent(QShowEvent *event) override;

private:
    SelfDischargeChart *m_chart = nullptr;
    ChartWindow *m_window = nullptr;
    QLabel *m_inWindow = nullptr;
    StartStopRow *m_startStop = nullptr;
    QCheckBox *m_points = nullptr;
    QPushButton *m_compare = nullptr;
    QPushButton *m_clearComparison = nullptr;
    QCheckBox *m_changeFromStart = nullptr;
    ColourSwatch *m_curveColour = nullptr;
    ColourSwatch *m_backgroundColour = nullptr;
    ColourSwatch *m_gridColour = nullptr;
};
