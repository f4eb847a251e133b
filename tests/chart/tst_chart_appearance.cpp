#include "chart/ChartAppearance.h"
#include "link/StationState.h"

#include <QTest>

class ChartAppearanceTest : public QObject {
    Q_OBJECT

private slots:
    void startColoursReachEveryElement()
    {
        const StationState state;
        const chart::ChartAppearance a = chart::chartAppearance(state, false);
        const Rgb black{0, 0, 0}, grey{128, 128, 128}, lime{0, 255, 0};
        QVERIFY(!a.markersShown);
        QVERIFY(a.backWall == black);
        QVERIFY(a.grid == grey);
        QVERIFY(a.curve == lime);
        QVERIFY(a.markerOutline == lime);
        QVERIFY(a.markerFill == black);
        QVERIFY(a.lineColourPanel == lime);
        QVERIFY(a.backColourPanel == black);
        QVERIFY(a.gridColourPanel == grey);
    }

    void markersFollowThePointsOptionAndTakeTheBackWallAsFill()
    {
        StationState state;
        state.chartBackColour = 0x0000FF; // red
        state.chartLineColour = 0xFF0000; // blue
        state.chartGridColour = 0x00FFFF; // yellow
        const chart::ChartAppearance a = chart::chartAppearance(state, true);
        QVERIFY(a.markersShown);
        QVERIFY((a.markerFill == Rgb{255, 0, 0}));
        QVERIFY((a.markerOutline == Rgb{0, 0, 255}));
        QVERIFY((a.curve == Rgb{0, 0, 255}));
        QVERIFY((a.grid == Rgb{255, 255, 0}));
        QVERIFY((a.gridColourPanel == Rgb{255, 255, 0}));
        QVERIFY((a.backWall == Rgb{255, 0, 0}));
    }
};

QTEST_APPLESS_MAIN(ChartAppearanceTest)
#include "tst_chart_appearance.moc"
