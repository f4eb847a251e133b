#include "chart/ChartColours.h"
#include "link/StationState.h"

#include "support/FakePrompts.h"

#include <QTest>

Q_DECLARE_METATYPE(chart::ColourPanel)

class ChartColoursTest : public QObject {
    Q_OBJECT

private slots:
    void chosenColourGoesToThePanelsField_data()
    {
        QTest::addColumn<chart::ColourPanel>("panel");
        QTest::addColumn<quint32>("line");
        QTest::addColumn<quint32>("back");
        QTest::addColumn<quint32>("grid");
        const quint32 c = 0x123456;
        QTest::newRow("curve panel") << chart::ColourPanel::Line << c << 0x000000u << 0x808080u;
        QTest::newRow("background panel") << chart::ColourPanel::Background << 0x00FF00u << c << 0x808080u;
        QTest::newRow("grid panel") << chart::ColourPanel::Grid << 0x00FF00u << 0x000000u << c;
    }

    void chosenColourGoesToThePanelsField()
    {
        QFETCH(chart::ColourPanel, panel);
        QFETCH(quint32, line);
        QFETCH(quint32, back);
        QFETCH(quint32, grid);
        StationState state;
        FakePrompts prompts;
        prompts.colourAnswers = {0x123456u};
        QVERIFY(chart::chooseChartColour(state, panel, prompts));
        QCOMPARE(state.chartLineColour, line);
        QCOMPARE(state.chartBackColour, back);
        QCOMPARE(state.chartGridColour, grid);
    }

    void cancelChangesNothing()
    {
        StationState state;
        FakePrompts prompts; // no answer: the dialog is cancelled
        for (auto panel : {chart::ColourPanel::Line, chart::ColourPanel::Background, chart::ColourPanel::Grid})
            QVERIFY(!chart::chooseChartColour(state, panel, prompts));
        QCOMPARE(state.chartLineColour, 0x00FF00u);
        QCOMPARE(state.chartBackColour, 0x000000u);
        QCOMPARE(state.chartGridColour, 0x808080u);
        QVERIFY(prompts.messages.isEmpty());
    }
};

QTEST_APPLESS_MAIN(ChartColoursTest)
#include "tst_chart_colours.moc"
