#pragma once

#include <QRect>
#include <QWidget>

class SelfDischargeChart;

// "Открыть в отдельном окне": the page's own chart, with everything it shows and all of
// its navigation, in a window the operator may resize and maximise. Closing the window
// puts the chart back where it stood on the page; the main window keeps its layout.
class ChartWindow : public QWidget {
    Q_OBJECT

public:
    // `home` and `homeGeometry`: where the chart stands on its page.
    ChartWindow(SelfDischargeChart &chart, QWidget &home, const QRect &homeGeometry, QWidget *parent);

    // Takes the chart in and shows the window (raises it when it is already open).
    void open();
    bool holdsChart() const { return m_holds; }
    // The chart back on its page, the window closed.
    void giveBack();

signals:
    void chartMoved(bool inWindow);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SelfDischargeChart &m_chart;
    QWidget &m_home;
    QRect m_homeGeometry;
    bool m_holds = false;
};
