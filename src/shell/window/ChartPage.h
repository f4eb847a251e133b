#pragma once

#include "panel/PanelRefresh.h"
#include "results/ChartColours.h"

#include <QWidget>

class ColourSwatch;
class QCheckBox;
class SelfDischargeChart;
class TestRunRow;

// Page "График U": the self-discharge chart, its points option, its picture and the
// three colour panels (curve, background, grid).
class ChartPage : public QWidget {
    Q_OBJECT

public:
    explicit ChartPage(QWidget *parent = nullptr);

    SelfDischargeChart &chart() const { return *m_chart; }
    // "Точки": markers on every measurement.
    bool pointsShown() const;
    void setPointsShown(bool shown);

    void showPanel(const ChartPageView &view, const TestRunView &testRun);

signals:
    void startRequested();
    void stopRequested();
    void pointsClicked();
    void savePictureRequested();
    void colourClicked(chart::ColourPanel panel);

private:
    SelfDischargeChart *m_chart = nullptr;
    TestRunRow *m_testRun = nullptr;
    QCheckBox *m_points = nullptr;
    ColourSwatch *m_curveColour = nullptr;
    ColourSwatch *m_backgroundColour = nullptr;
    ColourSwatch *m_gridColour = nullptr;
};
