#include "link/StationState.h"
#include "window/ChartPage.h"
#include "window/ChartWindow.h"
#include "window/ColourSwatch.h"
#include "window/ControlPage.h"
#include "window/MakerMarkOrnament.h"
#include "window/SelfDischargeChart.h"
#include "window/SettingsPage.h"
#include "window/StatusLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace panelcolour;

Q_DECLARE_METATYPE(Request)

namespace {

template<typename Control = QWidget> Control *named(const QWidget &page, const char *name)
{
    auto *found = page.findChild<Control *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QColor textColour(QWidget *control, QPalette::ColorRole role = QPalette::WindowText)
{
    return control->palette().color(QPalette::Active, role);
}

// A pass's view with something to show in every part.
PanelView someView()
{
    PanelView view;
    view.caption = QStringLiteral("IP 10.0.0.5 РЕГИСТРАТОР САМОРАЗРЯДА");
    view.statusLine = {
        QStringLiteral("Прибор IP 10.0.0.5"), QStringLiteral("3,5 В"), {QStringLiteral("ПРОСТОЙ"), Black}};
    view.startStop = {{QStringLiteral("ВРУЧНУЮ"), Fuchsia}, false, true};
    view.controlPage = {false, Red, Black, true, false, QStringLiteral("C:\\data\\cell.txt"),
        {QStringLiteral("больше 8 В"), QStringLiteral("допустимо от 0,08 до 8 В на диапазоне 15В"), QString()},
        {QString(), QStringLiteral("допустимо от 0,1 с до 571 лет"), QString()}, QStringLiteral("шаг 8 мВ"),
        QStringLiteral("Диапазон 15В: одна единица АЦП — 8 мВ")};
    SettingsPageView &settings = view.settingsPage;
    settings.pcAddress = QStringLiteral("IP ПК:            192.168.1.7");
    settings.connectionEnabled = false;
    settings.access = {true, true, true, true};
    settings.measuringSwitch = {{QStringLiteral("ВКЛЮЧЕН"), Green}, false, true};
    settings.dividers[1] = {{QStringLiteral("ОТКЛЮЧЕН"), Red}, true, false};
    settings.eeprom = {QStringLiteral("52"), QStringLiteral("10,0"), 50, {QStringLiteral("ЕСТЬ"), Red},
        {QStringLiteral("НЕТ"), Green}, {QStringLiteral("НЕТ"), Green}};
    settings.adcCode = QStringLiteral("2187");
    settings.volts = QStringLiteral("3,5");
    settings.coefficients[1] = {Red, true, false, QStringLiteral("125,000"),
        {QStringLiteral("ноль не допускается"), QStringLiteral("допустимо от 1 до 1000 ед. АЦП/В"), QString()}};
    settings.coefficients[2] = {Black, true, true, QStringLiteral("25,000"), {}};
    settings.additional = {QStringLiteral("890"), QStringLiteral("100000"), std::nullopt, QStringLiteral("250,0"),
        QStringLiteral("?"), QStringLiteral("12,5")};
    return view;
}

} // namespace

// Each page shows its part of a panel pass and reports the operator's intent.
class PagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void controlPageShowsItsPart()
    {
        ControlPage page;
        const PanelView view = someView();
        page.showPanel(view.controlPage, view.startStop);
        for (const char *name : {"ComboBoxURange", "EditDCHSelfEndU", "EditDCHSelfEndT", "ComboBoxDCHSelfEndT"})
            QVERIFY2(!named(page, name)->isEnabled(), name);
        QCOMPARE(textColour(named(page, "EditDCHSelfEndU"), QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(textColour(named(page, "EditDCHSelfEndT"), QPalette::Text), QColor(0, 0, 0));
        QVERIFY(named(page, "ButtonSelfRezFile")->isEnabled());
        QVERIFY(!named(page, "EditOBJName")->isEnabled());
        QCOMPARE(named<QLabel>(page, "LabelSelfRezFile")->text(), QStringLiteral("C:\\data\\cell.txt"));
        QCOMPARE(named<QLabel>(page, "LabelTEST1")->text(), QStringLiteral("ВРУЧНУЮ"));
        QVERIFY(!named(page, "ButtonSTART1")->isEnabled());
        QVERIFY(named(page, "ButtonSTOP1")->isEnabled());
        // The red field says why, and the range its step.
        QCOMPARE(named(page, "EditDCHSelfEndU")->toolTip(),
            QStringLiteral("больше 8 В\nдопустимо от 0,08 до 8 В на диапазоне 15В"));
        QCOMPARE(named(page, "EditDCHSelfEndT")->toolTip(), QStringLiteral("допустимо от 0,1 с до 571 лет"));
        QCOMPARE(named<QLabel>(page, "LabelRangeStep")->text(), QStringLiteral("шаг 8 мВ"));
        QVERIFY(named<QLabel>(page, "LabelRangeStep")->toolTip().startsWith(QStringLiteral("Диапазон 15В")));
    }

    void settingsPageShowsItsPart()
    {
        SettingsPage page;
        named(page, "ButtonKU_Off")->setEnabled(false);
        const PanelView view = someView();
        page.showPanel(view.settingsPage, view.startStop);
        QCOMPARE(named<QLabel>(page, "Label_Client_IP")->text(), QStringLiteral("IP ПК:            192.168.1.7"));
        for (const char *name : {"BConnect", "BDisconnect", "Edit_Server_IP"})
            QVERIFY2(!named(page, name)->isEnabled(), name);
        for (const char *name : {"EditPASSWORD", "RadioB_AUTO", "RadioB_HAND", "ButtonKU_Off", "ButtonDiv25_On",
                 "Edit_UScale5", "Edit_UScale25", "Button_UScale25", "ButtonSTOP4"})
            QVERIFY2(named(page, name)->isEnabled(), name);
        for (const char *name : {"ButtonKU_On", "ButtonDiv25_Off", "ButtonDiv5_On", "Button_UScale5", "ButtonSTART4"})
            QVERIFY2(!named(page, name)->isEnabled(), name);
        QCOMPARE(named<QLabel>(page, "Label_KU")->text(), QStringLiteral("ВКЛЮЧЕН"));
        QCOMPARE(textColour(named(page, "Label_KU")), QColor(0, 128, 0));
        QCOMPARE(textColour(named(page, "Label_Div25")), QColor(255, 0, 0));
        QCOMPARE(named<QLabel>(page, "LabelEEKpCntPnt")->text(), QStringLiteral("10,0"));
        QCOMPARE(named<QProgressBar>(page, "ProgressBarEEKp")->value(), 50);
        QCOMPARE(textColour(named(page, "LabelEEKp80Pnt")), QColor(255, 0, 0));
        QCOMPARE(named<QLabel>(page, "Label_AdcU")->text(), QStringLiteral("2187"));
        QCOMPARE(textColour(named(page, "Edit_UScale5"), QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(named(page, "Edit_UScale5")->toolTip(),
            QStringLiteral("ноль не допускается\nдопустимо от 1 до 1000 ед. АЦП/В"));
        QCOMPARE(named<QLabel>(page, "Label_UScale25")->text(), QStringLiteral("25,000"));
        QCOMPARE(named<QLabel>(page, "Label_TEnd")->text(), QStringLiteral("100000"));
        QCOMPARE(named<QLabel>(page, "Label_OPERTime")->text(), QStringLiteral("12,5"));
        QCOMPARE(named<QLabel>(page, "LabelTEST4")->text(), QStringLiteral("ВРУЧНУЮ"));
    }

    // While frames arrive the decoder writes the clock; the pass leaves it alone.
    void deviceClockKeepsTheFramesText()
    {
        SettingsPage page;
        page.showDeviceClock(QStringLiteral("123456789012"));
        PanelView view = someView();
        page.showPanel(view.settingsPage, view.startStop);
        QCOMPARE(named<QLabel>(page, "Label_Time")->text(), QStringLiteral("123456789012"));
        view.settingsPage.additional.deviceClock = QStringLiteral("?");
        page.showPanel(view.settingsPage, view.startStop);
        QCOMPARE(named<QLabel>(page, "Label_Time")->text(), QStringLiteral("?"));
    }

    void labelKeepsItsColourWhenNoneIsGiven()
    {
        ChartPage page;
        PanelView view = someView();
        page.showPanel(view.chartPage, view.startStop);
        view.startStop.status = {QStringLiteral("?"), std::nullopt};
        page.showPanel(view.chartPage, view.startStop);
        QCOMPARE(named<QLabel>(page, "LabelTEST2")->text(), QStringLiteral("?"));
        QCOMPARE(textColour(named(page, "LabelTEST2")), QColor(255, 0, 255));
    }

    void chartPageShowsTheColours()
    {
        ChartPage page;
        PanelView view = someView();
        view.chartPage.appearance.lineColourPanel = Rgb{255, 0, 0};
        view.chartPage.appearance.backColourPanel = Rgb{0, 0, 255};
        view.chartPage.appearance.gridColourPanel = Rgb{0, 128, 0};
        page.showPanel(view.chartPage, view.startStop);
        QCOMPARE(named<ColourSwatch>(page, "PanelColorLineSeriesCHDCHU")->colour(), QColor(255, 0, 0));
        QCOMPARE(named<ColourSwatch>(page, "PanelColor_ChartBackGround")->colour(), QColor(0, 0, 255));
        QCOMPARE(named<ColourSwatch>(page, "PanelColor_ChartGrid")->colour(), QColor(0, 128, 0));
    }

    // The page gives its chart the keys as soon as it shows, and "Открыть в отдельном
    // окне" takes the same chart, navigation and all, into a resizable window; closing
    // it puts the chart back in its place.
    void chartPageFocusAndItsOwnWindow()
    {
        QWidget window;
        window.setFixedSize(620, 560);
        auto *page = new ChartPage(&window);
        page->resize(610, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SelfDischargeChart &chart = page->chart();
        QCOMPARE(window.focusWidget(), &chart);
        const QRect home = chart.geometry();
        QWidget *homeParent = chart.parentWidget();

        auto *open = named<QToolButton>(*page, "ButtonChartWindow");
        QCOMPARE(open->text(), QStringLiteral("Открыть в отдельном окне"));
        open->click();
        ChartWindow &own = page->chartWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QCOMPARE(chart.window(), &own);
        QVERIFY(named<QLabel>(*page, "LabelChartInWindow")->isVisible());
        QVERIFY(own.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(own.minimumSize() != own.maximumSize());
        own.resize(1000, 700);
        QTRY_COMPARE(chart.size(), QSize(1000, 700));
        QVERIFY(chart.plotArea().width() > 800);
        // The same navigation there.
        QTest::keyClick(&chart, Qt::Key_Plus);
        QVERIFY(!chart.followsTest());
        QCOMPARE(window.findChildren<SelfDischargeChart *>("ChartCHDCH").size(), 1);

        own.close();
        QCOMPARE(chart.parentWidget(), homeParent);
        QCOMPARE(chart.geometry(), home);
        QVERIFY(chart.isVisible());
        QVERIFY(!named<QLabel>(*page, "LabelChartInWindow")->isVisible());
        QVERIFY(!chart.followsTest()); // the operator's view went along
        QCOMPARE(window.size(), QSize(620, 560));
    }

    void statusLineShowsItsPartAndReadsTheMode()
    {
        QWidget window;
        StatusLine line(&window);
        const PanelView view = someView();
        line.showPanel(view.statusLine);
        QCOMPARE(named<QLabel>(window, "LabelIP")->text(), QStringLiteral("Прибор IP 10.0.0.5"));
        QCOMPARE(named<QLabel>(window, "LabelUState")->text(), QStringLiteral("3,5 В"));
        QCOMPARE(line.mode(), (LabelView{QStringLiteral("ПРОСТОЙ"), Black}));
    }

    void pagesReadTheOperatorsFields()
    {
        ControlPage control;
        named<QComboBox>(control, "ComboBoxURange")->setCurrentIndex(2);
        named<QLineEdit>(control, "EditDCHSelfEndU")->setText(QStringLiteral("1.5"));
        named<QLineEdit>(control, "EditDCHSelfEndT")->setText(QStringLiteral("2"));
        named<QComboBox>(control, "ComboBoxDCHSelfEndT")->setCurrentIndex(4);
        named<QLineEdit>(control, "EditOBJName")->setText(QStringLiteral("Cell"));
        QCOMPARE(control.voltageRange(), 2);
        QCOMPARE(control.endTimeUnit(), 4);
        const TypedTask fields = control.testFields();
        QCOMPARE(fields.objectName, QStringLiteral("Cell"));
        QCOMPARE(fields.endVoltage, QStringLiteral("1.5"));
        QCOMPARE(fields.endTime, QStringLiteral("2"));
        QCOMPARE(fields.endTimeUnit, QStringLiteral("нед"));

        SettingsPage settings;
        named<QLineEdit>(settings, "Edit_Server_IP")->setText(QStringLiteral("10.0.0.5"));
        named<QLineEdit>(settings, "EditPASSWORD")->setText(QStringLiteral("8093"));
        named<QLineEdit>(settings, "Edit_UScale125")->setText(QStringLiteral("5"));
        named<QCheckBox>(settings, "CheckBoxAutoConnect")->setChecked(true);
        QCOMPARE(settings.instrumentAddress(), QStringLiteral("10.0.0.5"));
        QCOMPARE(settings.password(), QStringLiteral("8093"));
        QCOMPARE(settings.coefficientTexts()[3], QStringLiteral("5"));
        QVERIFY(settings.autoConnect());
        QVERIFY(!settings.manualModeSelected());
    }

    // The twelve request buttons, one request each.
    void requestButtonsRaiseTheirRequest_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Request>("request");
        QTest::newRow("switch on") << "ButtonKU_On" << Request::MeasuringSwitchOn;
        QTest::newRow("switch off") << "ButtonKU_Off" << Request::MeasuringSwitchOff;
        QTest::newRow("1:5 on") << "ButtonDiv5_On" << Request::Div5On;
        QTest::newRow("1:5 off") << "ButtonDiv5_Off" << Request::Div5Off;
        QTest::newRow("1:25 on") << "ButtonDiv25_On" << Request::Div25On;
        QTest::newRow("1:25 off") << "ButtonDiv25_Off" << Request::Div25Off;
        QTest::newRow("1:125 on") << "ButtonDiv125_On" << Request::Div125On;
        QTest::newRow("1:125 off") << "ButtonDiv125_Off" << Request::Div125Off;
        QTest::newRow("coefficient") << "Button_UScale" << Request::CoefficientNoDivider;
        QTest::newRow("coefficient 1:5") << "Button_UScale5" << Request::CoefficientDiv5;
        QTest::newRow("coefficient 1:25") << "Button_UScale25" << Request::CoefficientDiv25;
        QTest::newRow("coefficient 1:125") << "Button_UScale125" << Request::CoefficientDiv125;
    }
    void requestButtonsRaiseTheirRequest()
    {
        QFETCH(QString, button);
        QFETCH(Request, request);
        SettingsPage page;
        QSignalSpy raised(&page, &SettingsPage::requestRaised);
        auto *pushButton = named<QPushButton>(page, qPrintable(button));
        QTest::mouseClick(pushButton, Qt::LeftButton); // disabled as laid out: nothing
        QCOMPARE(raised.count(), 0);
        pushButton->setEnabled(true);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QCOMPARE(raised.count(), 1);
        QCOMPARE(raised.first().first().value<Request>(), request);
    }

    void colourSwatchClicksNameTheirColour_data()
    {
        QTest::addColumn<QString>("swatch");
        QTest::addColumn<int>("panel");
        QTest::newRow("curve") << "PanelColorLineSeriesCHDCHU" << int(chart::ColourPanel::Line);
        QTest::newRow("background") << "PanelColor_ChartBackGround" << int(chart::ColourPanel::Background);
        QTest::newRow("grid") << "PanelColor_ChartGrid" << int(chart::ColourPanel::Grid);
    }
    void colourSwatchClicksNameTheirColour()
    {
        QFETCH(QString, swatch);
        QFETCH(int, panel);
        ChartPage page;
        QList<chart::ColourPanel> clicked;
        connect(&page, &ChartPage::colourClicked, this, [&](chart::ColourPanel which) { clicked.append(which); });
        auto *shown = named<ColourSwatch>(page, qPrintable(swatch));
        QCOMPARE(shown->size(), QSize(17, 17));
        QTest::mouseClick(shown, Qt::LeftButton);
        QTest::mouseClick(shown, Qt::RightButton);
        // Pressed on the panel, released outside it: no click.
        QTest::mousePress(shown, Qt::LeftButton);
        QTest::mouseRelease(shown, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(clicked, QList<chart::ColourPanel>{chart::ColourPanel(panel)});
    }

    void startAndStopFromEveryPage()
    {
        ControlPage control;
        ChartPage chart;
        SettingsPage settings;
        const std::tuple<QWidget *, const char *, const char *> rows[] = {
            {&control, "ButtonSTART1", "ButtonSTOP1"},
            {&chart, "ButtonSTART2", "ButtonSTOP2"},
            {&settings, "ButtonSTART4", "ButtonSTOP4"},
        };
        for (const auto &[page, start, stop] : rows) {
            QSignalSpy started(page, SIGNAL(startRequested()));
            QSignalSpy stopped(page, SIGNAL(stopRequested()));
            QTest::mouseClick(named<QPushButton>(*page, start), Qt::LeftButton);
            QTest::mouseClick(named<QPushButton>(*page, stop), Qt::LeftButton);
            QCOMPARE(started.count(), 1);
            QCOMPARE(stopped.count(), 1);
        }
    }

    void ornamentIsPaintedWithTheWindow()
    {
        QWidget window;
        window.resize(613, 564);
        auto *mark = new QLabel(&window);
        mark->setGeometry(520, 543, 18, 13);
        new MakerMarkOrnament(mark);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto blackAt = [&](int dx, int dy) {
            const QPoint corner = mark->pos();
            const QImage image = window.grab().toImage();
            return image.pixelColor(corner.x() + dx, corner.y() + dy) == QColor(Qt::black);
        };
        QVERIFY(blackAt(1, 3)); // first line's start
        QVERIFY(blackAt(40, 3)); // over the second part of the mark
        QVERIFY(!blackAt(54, 3)); // the last point is not painted
        QVERIFY(blackAt(19, 10));
        QVERIFY(blackAt(-1, 0));
        QVERIFY(blackAt(-8, 2));
        QVERIFY(blackAt(-8, 13));
        QVERIFY(blackAt(-6, 12));
        QVERIFY(!blackAt(10, 9)); // between the lines

        mark->move(100, 100);
        QVERIFY(blackAt(30, 3));
        QVERIFY(blackAt(-1, 4));
    }
};

QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
