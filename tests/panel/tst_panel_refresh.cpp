#include "link/StationState.h"
#include "panel/PanelRefresh.h"

#include <QTest>

#include <map>

using namespace panelcolour;

namespace {

const QString Code = QStringLiteral("8093");
// A default QString is null, which statusLabels() can tell from an empty text with isNull().
const QString Absent; // the pass leaves the label alone

// 6 pixels a character: 37 characters fit the results file label.
int narrowFont(const QString &text)
{
    return int(text.size()) * 6;
}

// An empty or unknown name gives no colour, which the tables use for a label that keeps the one it
// has.
std::optional<Rgb> colourNamed(const QString &name)
{
    if (name == u"black")
        return Black;
    if (name == u"red")
        return Red;
    if (name == u"green")
        return Green;
    if (name == u"fuchsia")
        return Fuchsia;
    return std::nullopt;
}

// A new window's fields, with the code typed and everything set for a test start.
PanelInputs readyInputs()
{
    // With the range at index 0, an end voltage of 1 makes 625 codes. Tests overwrite single
    // fields of this to spoil one condition at a time.
    PanelInputs in;
    in.instrumentAddress = QStringLiteral("10.0.0.5");
    in.pcAddress = QStringLiteral("192.168.1.7");
    in.password = Code;
    in.coefficientTexts = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")};
    in.rangeIndex = 0;
    in.endVoltageText = QStringLiteral("1");
    in.endTimeText = QStringLiteral("1");
    in.endTimeUnitIndex = 2;
    in.objectName = QStringLiteral("Cell 42");
    return in;
}

// An instrument in a plain, known state; the link as asked.
StationState instrument(bool linkAlive)
{
    // Fields not set here keep the defaults of StationState, and some table rows rely on those.
    StationState s;
    s.linkAlive = linkAlive;
    s.deviceMode = 1;
    s.measuringSwitchOn = 1;
    // The 1:25 divider also decides that voltages are shown with one decimal.
    s.div25On = 1;
    s.inputVoltsAverage = 3.5f;
    s.adcCodeAverage = 2187;
    // Half of the peak below, which puts the progress bar at 50.
    s.eepromRecordCount = 52;
    s.eepromCountPeak = 104;
    s.eeprom80Percent = 1;
    s.bufferOverflow = 1;
    s.endCodeEcho = 890;
    s.endTimeTicksEcho = 100000;
    s.clockStepAverage = 0.25f;
    s.resultsFileName = QStringLiteral("C:\\data\\cell.txt");
    return s;
}

PanelView pass(const StationState &s, const PanelInputs &in)
{
    return refreshPanel(
        s, in, [](const QString &typed) { return typed == Code; }, narrowFont);
}

// The view's members by the object name of the control that shows them, so the
// cases below read as the window's layout does.
std::optional<LabelView> labelOf(const PanelView &v, const QString &name)
{
    const SettingsPageView &settings = v.settingsPage;
    const auto plain = [](const QString &text) { return std::optional<LabelView>(LabelView{text, std::nullopt}); };
    const auto written = [&](const std::optional<QString> &text) {
        return text ? plain(*text) : std::optional<LabelView>();
    };
    const std::map<QString, std::optional<LabelView>> labels{
        {"LabelIP", plain(v.statusLine.link)},
        {"LabelUState", plain(v.statusLine.voltage)},
        {"LabelModeState", v.statusLine.mode},
        {"Label_Client_IP", plain(settings.pcAddress)},
        {"Label_KU", settings.measuringSwitch.state},
        {"LabelEEKpCnt", plain(settings.eeprom.count)},
        {"LabelEEKpCntPnt", plain(settings.eeprom.percent)},
        {"LabelEEKp80Pnt", settings.eeprom.over80},
        {"LabelEEKpOvf", settings.eeprom.overflow},
        {"LabelLabelEEKpBftOvf", settings.eeprom.bufferOverflow},
        {"Label_AdcU", plain(settings.adcCode)},
        {"Label_U", plain(settings.volts)},
        {"Label_UScale", plain(settings.coefficients[0].present)},
        {"Label_UScale5", plain(settings.coefficients[1].present)},
        {"Label_UScale25", plain(settings.coefficients[2].present)},
        {"Label_UScale125", plain(settings.coefficients[3].present)},
        {"Label_UEnd", plain(settings.additional.endCode)},
        {"Label_TEnd", plain(settings.additional.endTime)},
        {"Label_Time", written(settings.additional.deviceClock)},
        {"LabelPntTmStp", plain(settings.additional.clockStep)},
        {"Label_MesPrd", plain(settings.additional.measurePeriod)},
        {"Label_OPERTime", written(settings.additional.operatingHours)},
        {"Label_Div5", settings.dividers[0].state},
        {"Label_Div25", settings.dividers[1].state},
        {"Label_Div125", settings.dividers[2].state},
        {"LabelTEST1", v.startStop.status},
        {"LabelTEST2", v.startStop.status},
        {"LabelTEST4", v.startStop.status},
        {"LabelSelfRezFile", plain(v.controlPage.resultsFile)},
    };
    const auto found = labels.find(name);
    if (found == labels.end())
        qFatal("no label %s", qPrintable(name));
    return found->second;
}

// For labels that the pass has to write: one left alone ends the run instead of giving an empty
// text.
LabelView shown(const PanelView &v, const QString &name)
{
    const std::optional<LabelView> label = labelOf(v, name);
    if (!label)
        qFatal("the pass leaves %s alone", qPrintable(name));
    return *label;
}

bool enabledOf(const PanelView &v, const QString &name)
{
    const SettingsPageView &settings = v.settingsPage;
    const std::map<QString, bool> controls{
        {"BConnect", settings.connectionEnabled},
        {"BDisconnect", settings.connectionEnabled},
        {"Edit_Server_IP", settings.connectionEnabled},
        {"EditPASSWORD", settings.access.passwordEnabled},
        {"RadioB_AUTO", settings.access.automaticEnabled},
        {"RadioB_HAND", settings.access.manualEnabled},
        {"ButtonKU_On", settings.measuringSwitch.onEnabled},
        {"ButtonKU_Off", settings.measuringSwitch.offEnabled},
        {"Edit_UScale", settings.coefficients[0].fieldEnabled},
        {"Edit_UScale5", settings.coefficients[1].fieldEnabled},
        {"Edit_UScale25", settings.coefficients[2].fieldEnabled},
        {"Edit_UScale125", settings.coefficients[3].fieldEnabled},
        {"Button_UScale", settings.coefficients[0].buttonEnabled},
        {"Button_UScale5", settings.coefficients[1].buttonEnabled},
        {"Button_UScale25", settings.coefficients[2].buttonEnabled},
        {"Button_UScale125", settings.coefficients[3].buttonEnabled},
        {"ButtonDiv5_On", settings.dividers[0].onEnabled},
        {"ButtonDiv5_Off", settings.dividers[0].offEnabled},
        {"ButtonDiv25_On", settings.dividers[1].onEnabled},
        {"ButtonDiv25_Off", settings.dividers[1].offEnabled},
        {"ButtonDiv125_On", settings.dividers[2].onEnabled},
        {"ButtonDiv125_Off", settings.dividers[2].offEnabled},
        {"ComboBoxURange", v.controlPage.taskFieldsEnabled},
        {"EditDCHSelfEndU", v.controlPage.taskFieldsEnabled},
        {"EditDCHSelfEndT", v.controlPage.taskFieldsEnabled},
        {"ComboBoxDCHSelfEndT", v.controlPage.taskFieldsEnabled},
        {"ButtonSTART1", v.startStop.startEnabled},
        {"ButtonSTART2", v.startStop.startEnabled},
        {"ButtonSTART4", v.startStop.startEnabled},
        {"ButtonSTOP1", v.startStop.stopEnabled},
        {"ButtonSTOP2", v.startStop.stopEnabled},
        {"ButtonSTOP4", v.startStop.stopEnabled},
        {"ButtonSelfRezFile", v.controlPage.resultsFileEnabled},
        {"EditOBJName", v.controlPage.objectNameEnabled},
    };
    const auto found = controls.find(name);
    if (found == controls.end())
        qFatal("no control %s", qPrintable(name));
    return found->second;
}

// Conditions written as tokens: L link alive, M manual selected before the pass,
// P the code in the password field, R test running, A auto-connect, K switch closed,
// D5 D25 D125 dividers in, F results file chosen, N Object name typed,
// U! end voltage invalid, T! end time invalid, C! the 1:125 coefficient invalid.
struct Conditions {
    StationState state;
    PanelInputs inputs;
};

// Tokens are compared as whole words, so their order does not matter. An empty string gives a
// state with the link down, no test, a wrong code and no object name.
Conditions parseConditions(const QString &tokens)
{
    const QStringList t = tokens.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The inputs begin ready for a start; the lines below take away what has no token and spoil
    // what is marked with an exclamation mark.
    Conditions c{StationState{}, readyInputs()};
    c.state.linkAlive = t.contains(u"L");
    c.state.testActive = t.contains(u"R");
    // 2 is the mode of an instrument at work and 1 that of an idle one, so the mode agrees with
    // the test flag.
    c.state.deviceMode = c.state.testActive ? 2 : 1;
    c.state.measuringSwitchOn = t.contains(u"K");
    c.state.div5On = t.contains(u"D5");
    c.state.div25On = t.contains(u"D25");
    c.state.div125On = t.contains(u"D125");
    if (t.contains(u"F"))
        c.state.resultsFileName = QStringLiteral("C:\\cell.txt");
    c.inputs.manualSelected = t.contains(u"M");
    c.inputs.autoConnect = t.contains(u"A");
    // The code without its last digit, so that a near miss and not an empty field serves as the
    // wrong code.
    if (!t.contains(u"P"))
        c.inputs.password = QStringLiteral("809");
    if (!t.contains(u"N"))
        c.inputs.objectName.clear();
    if (t.contains(u"U!"))
        c.inputs.endVoltageText = QStringLiteral("5"); // 3125 codes at 625 a volt
    if (t.contains(u"T!"))
        c.inputs.endTimeText = QStringLiteral("0");
    if (t.contains(u"C!"))
        c.inputs.coefficientTexts[3] = QStringLiteral("0");
    return c;
}

} // namespace

class PanelRefreshTest : public QObject {
    Q_OBJECT

private slots:
    // The default locale belongs to the whole process, and voltage() changes it. cleanup() sets it
    // back after each row, even one that failed and returned early; initTestCase() covers the
    // first row, before which no cleanup() has run.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void caption_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("caption");
        QTest::newRow("link down") << false << QStringLiteral("РЕГИСТРАТОР САМОРАЗРЯДА");
        QTest::newRow("link alive") << true << QStringLiteral("IP 10.0.0.5 РЕГИСТРАТОР САМОРАЗРЯДА");
    }

    void caption()
    {
        QFETCH(bool, link);
        QFETCH(QString, caption);
        StationState s = instrument(link);
        QCOMPARE(pass(s, readyInputs()).caption, caption);
    }

    void statusLabels_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // empty: the label keeps its colour

        const auto alive = [](const char *name, const QString &text, const char *colour = "") {
            QTest::addRow("alive %s", name) << true << QString::fromLatin1(name) << text << QString::fromLatin1(colour);
        };
        alive("LabelIP", QStringLiteral("Прибор IP 10.0.0.5"));
        alive("LabelUState", QStringLiteral("3.5 В"));
        alive("LabelModeState", QStringLiteral("ПРОСТОЙ"), "black");
        alive("Label_Client_IP", QStringLiteral("IP ПК:            192.168.1.7"));
        alive("Label_KU", QStringLiteral("ВКЛЮЧЕН"), "green");
        alive("LabelEEKpCnt", QStringLiteral("52"));
        alive("LabelEEKpCntPnt", QStringLiteral("10.0"));
        alive("LabelEEKp80Pnt", QStringLiteral("ЕСТЬ"), "red");
        alive("LabelEEKpOvf", QStringLiteral("НЕТ"), "green");
        alive("LabelLabelEEKpBftOvf", QStringLiteral("ПРОИЗОШЛО!"), "red");
        alive("Label_AdcU", QStringLiteral("2187"));
        alive("Label_U", QStringLiteral("3.5"));
        alive("Label_UScale", QStringLiteral("625.000"));
        alive("Label_UScale125", QStringLiteral("5.000"));
        alive("Label_UEnd", QStringLiteral("890"));
        alive("Label_TEnd", QStringLiteral("100000"));
        alive("LabelPntTmStp", QStringLiteral("250.0"));
        alive("Label_MesPrd", QStringLiteral("?"));
        alive("Label_Time", Absent);
        alive("Label_OPERTime", Absent);
        alive("Label_Div5", QStringLiteral("ОТКЛЮЧЕН"), "red");
        alive("Label_Div25", QStringLiteral("ВКЛЮЧЕН"), "green");
        alive("LabelTEST1", QStringLiteral("ОСТАНОВЛЕНО"), "green");
        alive("LabelTEST4", QStringLiteral("ОСТАНОВЛЕНО"), "green");
        alive("LabelSelfRezFile", QStringLiteral("C:\\data\\cell.txt"));

        const auto down = [](const char *name, const QString &text, const char *colour = "") {
            QTest::addRow("down %s", name) << false << QString::fromLatin1(name) << text << QString::fromLatin1(colour);
        };
        down("LabelIP", QStringLiteral("Соединения НЕТ!"));
        down("LabelModeState", QStringLiteral("?"), "black");
        down("Label_Client_IP", QStringLiteral("IP ПК:            192.168.1.7"));
        for (const char *name :
            {"LabelUState", "LabelEEKpCnt", "LabelEEKpCntPnt", "Label_AdcU", "Label_U", "Label_UScale5", "Label_UEnd",
                "Label_TEnd", "Label_Time", "LabelPntTmStp", "Label_MesPrd", "Label_OPERTime"})
            down(name, QStringLiteral("?"));
        for (const char *name :
            {"Label_KU", "LabelEEKp80Pnt", "LabelEEKpOvf", "LabelLabelEEKpBftOvf", "Label_Div125", "LabelTEST2"})
            down(name, QStringLiteral("?"), "black");
        down("LabelSelfRezFile", QStringLiteral("C:\\data\\cell.txt"));
    }

    void statusLabels()
    {
        QFETCH(bool, link);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, colour);

        StationState s = instrument(link);
        const PanelView view = pass(s, readyInputs());
        const std::optional<LabelView> label = labelOf(view, name);
        // Checked first, because a label left alone has no text or colour to compare.
        if (text.isNull()) {
            QVERIFY(!label);
            return;
        }
        // QVERIFY2 returns from the test on failure, so the lines below never read a label that
        // has no value.
        QVERIFY2(label, qPrintable(name));
        QCOMPARE(label->text, text);
        QCOMPARE(label->colour, colourNamed(colour));
    }

    // Without an address the prefix and its padding stay.
    void pcAddressEmptyWhenUnresolved()
    {
        StationState s = instrument(true);
        PanelInputs in = readyInputs();
        in.pcAddress.clear();
        QCOMPARE(pass(s, in).settingsPage.pcAddress, QStringLiteral("IP ПК:            "));
    }

    // The percentage is the count against a full memory of 520, so 104 gives 20.0. The bar is the
    // share read out since the peak: (104 - 52) * 100 / 104 = 50.
    void progressBar_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("peak");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<int>("bar");

        QTest::newRow("half read out") << true << 52 << 104 << QStringLiteral("10.0") << 50;
        // A count of 0 puts the bar at 0, where the share read out would be 100.
        QTest::newRow("empty memory") << true << 0 << 104 << QStringLiteral("0.0") << 0;
        QTest::newRow("nothing read yet") << true << 104 << 104 << QStringLiteral("20.0") << 0;
        // (520 - 1) * 100 / 520 is 99.8 and becomes 99, while the percentage, 0.19, is rounded to
        // 0.2.
        QTest::newRow("truncated toward zero") << true << 1 << 520 << QStringLiteral("0.2") << 99;
        QTest::newRow("full memory") << true << 520 << 520 << QStringLiteral("100.0") << 0;
        // A peak of 0 can neither serve as a divisor nor give a negative bar. The percentage does
        // not need it: 10 of 520 is 1.92.
        QTest::newRow("peak below count") << true << 10 << 0 << QStringLiteral("1.9") << 0;
        QTest::newRow("link down") << false << 52 << 104 << QStringLiteral("?") << 0;
    }

    void progressBar()
    {
        QFETCH(bool, link);
        QFETCH(int, count);
        QFETCH(int, peak);
        QFETCH(QString, percent);
        QFETCH(int, bar);

        StationState s = instrument(link);
        s.eepromRecordCount = quint16(count);
        s.eepromCountPeak = quint16(peak);
        const PanelView view = pass(s, readyInputs());
        QCOMPARE(view.settingsPage.eeprom.percent, percent);
        QCOMPARE(view.settingsPage.eeprom.progress, bar);
    }

    // Mode 7 brings no label of its own and keeps both text and colour of the mode before. The
    // other rows must replace the label that mode 1 left.
    void modeLabel_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");

        QTest::newRow("0") << 1 << 0 << QStringLiteral("ИНИЦИАЛИЗАЦИЯ") << "black";
        QTest::newRow("3") << 1 << 3 << QStringLiteral("ИЗМЕРЕНИЕ") << "black";
        QTest::newRow("4") << 1 << 4 << QStringLiteral("РУЧНОЙ РЕЖИМ") << "fuchsia";
        QTest::newRow("7 after 2 keeps the label") << 2 << 7 << QStringLiteral("В РАБОТЕ") << "black";
        QTest::newRow("7 after 4 keeps the colour") << 4 << 7 << QStringLiteral("РУЧНОЙ РЕЖИМ") << "fuchsia";
    }

    void modeLabel()
    {
        QFETCH(int, before);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, colour);

        StationState s = instrument(true);
        PanelInputs in = readyInputs();
        s.deviceMode = quint8(before);
        // The first pass makes the label of the earlier mode, and feeding it back as modeLabel is
        // what lets the second pass keep it. Without this step, mode 7 would have nothing from
        // before to hold on to.
        in.modeLabel = pass(s, in).statusLine.mode;
        s.deviceMode = quint8(mode);
        const LabelView shown = pass(s, in).statusLine.mode;
        QCOMPARE(shown.text, text);
        QCOMPARE(shown.colour, colourNamed(colour));
    }

    // The divider sets the number of decimals: 12.3456 shows as 12.346 without one, 12.35 at 1:5,
    // 12.3 at 1:25 and 12 at 1:125.
    void voltage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("dividers");
        QTest::addColumn<QString>("state");

        QTest::newRow("1:25, one decimal") << "C"
                                           << "D25" << QStringLiteral("12.3");
        QTest::newRow("no divider, three") << "C"
                                           << "" << QStringLiteral("12.346");
        QTest::newRow("1:5, two") << "C"
                                  << "D5" << QStringLiteral("12.35");
        QTest::newRow("1:125, none") << "C"
                                     << "D125" << QStringLiteral("12");
        // With two dividers in at once, 1:5 decides the format, so there are two decimals and not
        // none.
        QTest::newRow("1:5 wins over 1:125") << "C"
                                             << "D5 D125" << QStringLiteral("12.35");
        QTest::newRow("comma locale") << "ru_RU"
                                      << "D25" << QStringLiteral("12,3");
    }

    void voltage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, dividers);
        QFETCH(QString, state);
        // Has to come before the pass, which formats the number in the default locale; cleanup()
        // sets it back.
        QLocale::setDefault(QLocale(locale));

        // The measuring switch is closed in this state; with it open the settings page would show
        // a question mark and no volts.
        StationState s = instrument(true);
        const QStringList in = dividers.split(u' ', Qt::SkipEmptyParts);
        s.div5On = in.contains(u"D5");
        s.div25On = in.contains(u"D25");
        s.div125On = in.contains(u"D125");
        s.inputVoltsAverage = 12.3456f;
        const PanelView view = pass(s, readyInputs());
        // Both places show the same digits, and only the status line adds the unit.
        QCOMPARE(view.statusLine.voltage, state + QStringLiteral(" В"));
        QCOMPARE(view.settingsPage.volts, state);
    }

    // The link is alive, so it is the open switch alone that turns the readings into question
    // marks.
    void switchOpenHidesReadings()
    {
        StationState s = instrument(true);
        s.measuringSwitchOn = 0;
        const PanelView view = pass(s, readyInputs());
        QCOMPARE(view.settingsPage.adcCode, QStringLiteral("?"));
        QCOMPARE(view.settingsPage.volts, QStringLiteral("?"));
        QCOMPARE(view.settingsPage.measuringSwitch.state, (LabelView{QStringLiteral("ОТКЛЮЧЕН"), Red}));
    }

    // The rows fix 7812.5 ticks to the second: 353875000 ticks are 45296 s, or 12:34:56. Whole
    // days are dropped, so 703125000 ticks, which are 90000 s or 25 hours, read 01:00:00.
    void measurePeriod_data()
    {
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<QString>("text");

        QTest::newRow("25 hours drop the day") << qint64(703125000) << QStringLiteral("01:00:00");
        QTest::newRow("12:34:56") << qint64(353875000) << QStringLiteral("12:34:56");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("00:00:00");
    }

    void measurePeriod()
    {
        QFETCH(qint64, ticks);
        QFETCH(QString, text);

        StationState s = instrument(true);
        // Without a running test the label shows a question mark, whatever the ticks are.
        s.testActive = 1;
        s.deviceMode = 3;
        s.measurePeriodTicks = ticks;
        QCOMPARE(pass(s, readyInputs()).settingsPage.additional.measurePeriod, text);
    }

    // Each row gives conditions, one control and whether it must be enabled. A token left out
    // counts as not met, so a row without L has the link down and one without P a wrong code.
    // Neighbouring rows often differ in a single token, which ties the result to that token.
    void enabledStates_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("enabled");

        const auto row = [](const char *conditions, const char *control, bool enabled) {
            QTest::addRow("%s: %s", conditions, control)
                << QString::fromLatin1(conditions) << QString::fromLatin1(control) << enabled;
        };
        // Connection controls follow auto-connect only.
        row("A", "BConnect", 0);
        row("L A", "Edit_Server_IP", 0);
        row("", "BDisconnect", 1);
        row("L", "BConnect", 1);
        // Access to manual mode.
        row("P", "EditPASSWORD", 0);
        row("L", "RadioB_AUTO", 1);
        row("L P", "RadioB_HAND", 1);
        // Only the code is missing here, compared with the row above.
        row("L", "RadioB_HAND", 0);
        row("M P", "RadioB_HAND", 0);
        // The measuring switch.
        row("L M P", "ButtonKU_On", 1);
        // Off is offered only while the switch is closed; the next row adds K and enables it.
        row("L M P", "ButtonKU_Off", 0);
        row("L M P K", "ButtonKU_Off", 1);
        row("L P", "ButtonKU_On", 0);
        row("M P", "ButtonKU_On", 0);
        // Coefficients: set in manual mode only, so none is sent from automatic mode.
        row("L M P", "Edit_UScale5", 1);
        row("L M P", "Button_UScale125", 1);
        // An invalid coefficient blocks its own button and, as the next row shows, not that of
        // another divider.
        row("L M P C!", "Button_UScale125", 0);
        row("L M P C!", "Button_UScale5", 1);
        row("L P", "Edit_UScale5", 0);
        row("L P", "Button_UScale", 0);
        row("L", "Edit_UScale25", 0);
        // Manual is selected, but without the right code the selection does not count.
        row("L M", "Button_UScale125", 0);
        row("M P", "Edit_UScale125", 0);
        row("M P", "Button_UScale25", 0);
        // Dividers.
        row("L M P", "ButtonDiv125_On", 1);
        // While one divider is in, another cannot be switched in; the first has to come out
        // before.
        row("L M P D25", "ButtonDiv5_On", 0);
        row("L M P D25", "ButtonDiv25_Off", 1);
        row("L M P D25", "ButtonDiv5_Off", 0);
        // If two dividers are in at once, each of them can still be taken out, so the panel offers
        // a way back from that state.
        row("L M P D5 D125", "ButtonDiv5_Off", 1);
        row("L M P D5 D125", "ButtonDiv125_Off", 1);
        row("L P", "ButtonDiv5_On", 0);
        row("M P D25", "ButtonDiv25_Off", 0);
        // Task fields follow the test alone.
        row("R", "ComboBoxURange", 0);
        row("L R", "EditDCHSelfEndT", 0);
        row("", "EditDCHSelfEndU", 1);
        row("L", "ComboBoxDCHSelfEndT", 1);
        // Test controls.
        row("L P F N", "ButtonSTART1", 1);
        row("L P F N", "ButtonSTART4", 1);
        row("L P F", "ButtonSTART2", 0);
        row("L P N", "ButtonSTART1", 0);
        row("L M P F N", "ButtonSTART1", 0);
        row("L R P F N", "ButtonSTART1", 0);
        row("P F N", "ButtonSTART1", 0);
        row("L P F N U!", "ButtonSTART1", 0);
        row("L P F N T!", "ButtonSTART2", 0);
        // Stopping asks for less than starting: the link and a running test, but no code.
        row("L R", "ButtonSTOP1", 1);
        row("R", "ButtonSTOP2", 0);
        row("L", "ButtonSTOP4", 0);
        // Choosing the file needs no code, but manual mode, in the next row, closes the button.
        row("L", "ButtonSelfRezFile", 1);
        row("L M P", "ButtonSelfRezFile", 0);
        // The object name can be edited only with the link alive and no test running, so these
        // three rows break one condition each and then meet both.
        row("L R", "EditOBJName", 0);
        row("", "EditOBJName", 0);
        row("L", "EditOBJName", 1);
    }

    void enabledStates()
    {
        QFETCH(QString, conditions);
        QFETCH(QString, control);
        QFETCH(bool, enabled);

        Conditions c = parseConditions(conditions);
        QCOMPARE(enabledOf(pass(c.state, c.inputs), control), enabled);
    }

    // The rows show which condition wins. A lost link hides everything else, a running test goes
    // before manual mode, and stopped is what remains.
    void testStatus_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");

        QTest::newRow("link down") << "R M P" << QStringLiteral("?") << "black";
        QTest::newRow("running") << "L R M P" << QStringLiteral("ВЫПОЛНЯЕТСЯ") << "red";
        QTest::newRow("manual") << "L M P" << QStringLiteral("ВРУЧНУЮ") << "fuchsia";
        QTest::newRow("stopped") << "L P" << QStringLiteral("ОСТАНОВЛЕНО") << "green";
    }

    void testStatus()
    {
        QFETCH(QString, conditions);
        QFETCH(QString, text);
        QFETCH(QString, colour);

        Conditions c = parseConditions(conditions);
        const PanelView view = pass(c.state, c.inputs);
        for (const char *name : {"LabelTEST1", "LabelTEST2", "LabelTEST4"})
            QCOMPARE(shown(view, QString::fromLatin1(name)), (LabelView{text, colourNamed(colour)}));
    }

    // Both rows begin in manual mode and differ in whether a test runs, which decides the status
    // text once manual mode is over.
    void manualModeEndsWhenCodeLeaves_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("status");
        QTest::newRow("idle") << false << QStringLiteral("ОСТАНОВЛЕНО");
        QTest::newRow("test running") << true << QStringLiteral("ВЫПОЛНЯЕТСЯ");
    }

    void manualModeEndsWhenCodeLeaves()
    {
        QFETCH(bool, running);
        QFETCH(QString, status);

        Conditions c = parseConditions(QStringLiteral("L M P"));
        c.state.testActive = running;
        PanelView view = pass(c.state, c.inputs);
        QVERIFY(view.settingsPage.access.manualMode);
        QVERIFY(enabledOf(view, QStringLiteral("Button_UScale5")));

        c.inputs.password.chop(1);
        view = pass(c.state, c.inputs);
        QVERIFY(!view.settingsPage.access.manualMode); // "Автоматически" is checked in this pass
        QCOMPARE(enabledOf(view, QStringLiteral("RadioB_HAND")), false);
        for (const char *name : {"ButtonKU_On", "ButtonKU_Off", "ButtonDiv5_On", "ButtonDiv25_On", "ButtonDiv125_On",
                 "Edit_UScale", "Edit_UScale5", "Edit_UScale25", "Edit_UScale125", "Button_UScale", "Button_UScale5",
                 "Button_UScale25", "Button_UScale125"})
            QCOMPARE(enabledOf(view, QString::fromLatin1(name)), false);
        QCOMPARE(view.startStop.status.text, status);
    }

    // A lost link is not a lost code. It disables the controls, but with the code still in the
    // field the manual selection is kept, so nothing has to be chosen again when the link returns.
    void manualModeSurvivesLostLink()
    {
        Conditions c = parseConditions(QStringLiteral("M P"));
        PanelView view = pass(c.state, c.inputs);
        QVERIFY(view.settingsPage.access.manualMode); // the selection stays
        for (const char *name : {"EditPASSWORD", "RadioB_AUTO", "RadioB_HAND", "ButtonKU_On", "ButtonDiv5_On",
                 "Edit_UScale", "Button_UScale"})
            QCOMPARE(enabledOf(view, QString::fromLatin1(name)), false);
        QCOMPARE(shown(view, QStringLiteral("LabelTEST2")).text, QStringLiteral("?"));

        // Frames again, the code still in the field: manual mode goes on by itself.
        c.state.linkAlive = 1;
        view = pass(c.state, c.inputs);
        QVERIFY(view.settingsPage.access.manualMode);
        QCOMPARE(enabledOf(view, QStringLiteral("ButtonKU_On")), true);
        QCOMPARE(shown(view, QStringLiteral("LabelTEST2")).text, QStringLiteral("ВРУЧНУЮ"));
    }

    // The fields are judged by the session's own checks; the values they give are the
    // session's to send (tests/session), the pass only colours and enables.
    void coefficientFieldsJudged()
    {
        Conditions c = parseConditions(QStringLiteral("L M P"));
        c.inputs.coefficientTexts[1] = QStringLiteral("260");
        PanelView view = pass(c.state, c.inputs);
        QCOMPARE(view.settingsPage.coefficients[1].fieldColour, Black);
        QCOMPARE(enabledOf(view, QStringLiteral("Button_UScale5")), true);

        c.inputs.coefficientTexts[1] = QStringLiteral("0");
        view = pass(c.state, c.inputs);
        QCOMPARE(view.settingsPage.coefficients[1].fieldColour, Red);
        QCOMPARE(enabledOf(view, QStringLiteral("Button_UScale5")), false);
    }

    void coefficientsJudgedOutsideManualMode_data()
    {
        QTest::addColumn<QString>("conditions");
        QTest::newRow("automatic") << "L P";
        QTest::newRow("link down") << "M P";
    }

    void coefficientsJudgedOutsideManualMode()
    {
        QFETCH(QString, conditions);
        Conditions c = parseConditions(conditions);
        c.inputs.coefficientTexts = {
            QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("1000.5"), QStringLiteral("300")};
        const PanelView view = pass(c.state, c.inputs);
        QCOMPARE(view.settingsPage.coefficients[0].fieldColour, Black);
        QCOMPARE(view.settingsPage.coefficients[2].fieldColour, Red);
    }

    void taskFieldsJudged()
    {
        StationState s = instrument(false);
        PanelInputs in = readyInputs();
        in.rangeIndex = 2;
        in.endVoltageText = QStringLiteral("20");
        in.endTimeText = QStringLiteral("1");
        in.endTimeUnitIndex = 3;
        const PanelView view = pass(s, in);
        QCOMPARE(view.controlPage.endVoltageColour, Black);
        QCOMPARE(view.controlPage.endTimeColour, Black);

        in.endVoltageText = QStringLiteral("50"); // code 1250: too high
        QCOMPARE(pass(s, in).controlPage.endVoltageColour, Red);
        in.endTimeText = QStringLiteral("1000000"); // days: beyond 2^47 ticks
        QCOMPARE(pass(s, in).controlPage.endTimeColour, Red);
    }

    // The last step styles the chart, link or not, with the points option as ticked.
    void chartStyleFollowsThePointsOption()
    {
        StationState s = instrument(false);
        // Comes out as Red in the view, so the state's colour number holds red in its low byte.
        s.chartLineColour = 0x0000FF;
        PanelInputs in = readyInputs();
        in.chartPoints = true;
        const chart::ChartAppearance appearance = pass(s, in).chartPage.appearance;
        QVERIFY(appearance.markersShown);
        QCOMPARE(appearance.lineColourPanel, Red);
        // The state is the same as before and only the tick is gone, so the missing markers come
        // from the option.
        in.chartPoints = false;
        QVERIFY(!pass(s, in).chartPage.appearance.markersShown);
    }

    // An empty name is replaced by a notice. Of the two paths, the one of 16 characters takes 96
    // pixels and stays whole, while the one of 51 takes 306 and loses its middle folders, since
    // the label holds 37 characters.
    void resultsFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("none chosen") << QString() << QStringLiteral("Файл не выбран!");
        QTest::newRow("fits") << QStringLiteral("C:\\data\\cell.txt") << QStringLiteral("C:\\data\\cell.txt");
        QTest::newRow("shortened") << QStringLiteral("C:\\Documents and Settings\\operator\\results\\cell.txt")
                                   << QStringLiteral("C:\\ ...\\cell.txt");
    }

    void resultsFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        StationState s = instrument(false);
        s.resultsFileName = file;
        QCOMPARE(pass(s, readyInputs()).controlPage.resultsFile, text);
    }
};

// No GUI application is needed, because the pass returns plain values and narrowFont() measures
// the text.
QTEST_GUILESS_MAIN(PanelRefreshTest)
#include "tst_panel_refresh.moc"
