#include "PanelRefresh.h"

#include "base/FixedPoint.h"
#include "base/LocalTimeText.h"
#include "link/Conversions.h"
#include "link/StationState.h"
#include "session/TaskValues.h"

#include <QCoreApplication>
#include <QTime>

#include <cmath>

using namespace panelcolour;

namespace {

const QString Unknown = QStringLiteral("?");
// QT_TRANSLATE_NOOP only marks these literals for extraction; the lookup happens in text() at each
// use, so a translation installed after static initialisation still applies. The context must stay
// the same in both places.
const char *const SwitchedOn = QT_TRANSLATE_NOOP("PanelRefresh", "ВКЛЮЧЕН");
const char *const SwitchedOff = QT_TRANSLATE_NOOP("PanelRefresh", "ОТКЛЮЧЕН");
const char *const FlagRaised = QT_TRANSLATE_NOOP("PanelRefresh", "ПРОИЗОШЛО!");
const char *const FlagClear = QT_TRANSLATE_NOOP("PanelRefresh", "НЕТ");
const char *const WindowTitle = QT_TRANSLATE_NOOP("PanelRefresh", "РЕГИСТРАТОР САМОРАЗРЯДА");

// In the window's language: Russian unless a translation is installed.
QString text(const char *russian)
{
    return QCoreApplication::translate("PanelRefresh", russian);
}

constexpr int EepromCapacity = 520;

// The voltage shows fewer decimals the coarser the divider switched in.
int voltageDecimals(const StationState &s)
{
    // Tested from the finest divider to the coarsest: should more than one flag be set, the finest
    // decides.
    if (s.div5On)
        return 2;
    if (s.div25On)
        return 1;
    if (s.div125On)
        return 0;
    return 3;
}

QString decimal(qint64 value)
{
    return QString::number(value);
}

QString fixed(double value, int decimals)
{
    return formatFixed(value, decimals, 10, QLocale());
}

LabelView switchLabel(bool on)
{
    return on ? LabelView{text(SwitchedOn), Green} : LabelView{text(SwitchedOff), Red};
}

LabelView modeLabel(quint8 mode, const LabelView &previous)
{
    switch (mode) {
    case 0: return {QCoreApplication::translate("PanelRefresh", "ИНИЦИАЛИЗАЦИЯ"), Black};
    case 1: return {QCoreApplication::translate("PanelRefresh", "ПРОСТОЙ"), Black};
    case 2: return {QCoreApplication::translate("PanelRefresh", "В РАБОТЕ"), Black};
    case 3: return {QCoreApplication::translate("PanelRefresh", "ИЗМЕРЕНИЕ"), Black};
    case 4: return {QCoreApplication::translate("PanelRefresh", "РУЧНОЙ РЕЖИМ"), Fuchsia};
    default: return previous;
    }
}

// The measurement period as a time of day: whole days are dropped.
QString measurePeriodText(qint64 ticks)
{
    // Only the fraction of a day survives: 1.25 days gives 0.25, or 21,600,000 ms, shown as six
    // o'clock. fabs lets a negative count show its magnitude. The final remainder matters when the
    // fraction rounds up to a full 86,400,000 ms: that becomes 0, as QTime has no such time of
    // day.
    constexpr qint64 MsPerDay = 86'400'000;
    const long double days = (long double)ticks * units::TickSeconds * units::DaysPerSecond;
    const long double dayFraction = std::fabs(days - std::trunc(days));
    const qint64 ms = std::llround(dayFraction * MsPerDay) % MsPerDay;
    return longTimeText(QTime::fromMSecsSinceStartOfDay(int(ms)));
}

float eepromPercent(quint16 count)
{
    // 130 records give 13000 / 520 = 25 percent. The product is computed as int, so even 65535
    // records cannot overflow it. Nothing caps the result at 100.
    return float(double(float(count * 100)) * (1.0 / EepromCapacity));
}

// Rises from 0 toward 100 while the instrument's memory is read out.
int eepromProgress(quint16 count, quint16 peak)
{
    // The peak is a divisor, so zero must leave here. An empty memory also gives 0, so the bar
    // drops back once the last record is read out instead of resting at 100.
    if (count == 0 || peak == 0)
        return 0;
    // With a peak of 520 and 130 records left this is 100 - 25 = 75. A count above the peak would
    // go negative, which the clamp turns into 0.
    const float progress = float(100.0 - double(float(count * 100)) / peak);
    return std::clamp(int(progress), 0, 100);
}

class Pass {
public:
    Pass(const StationState &state, const PanelInputs &in) : s(state), in(in), link(state.linkAlive != 0) { }

    PanelView run(const AccessCheck &holdsAccessCode, const TextWidth &widthOf)
    {
        caption();
        statusLine();
        pcAddress();
        connectionControls();
        manualAccess(holdsAccessCode);
        switchButtons();
        switchState();
        eeprom();
        checkCoefficients();
        voltagesAndCoefficients();
        additionalData();
        dividers();
        endVoltage();
        endTime();
        taskFields();
        testStatus();
        resultsFile(widthOf);
        chartStyle();
        return v;
    }

private:
    static Rgb validityColour(bool valid) { return valid ? Black : Red; }

    void caption()
    {
        const QString title = text(WindowTitle);
        QStringList parts{QStringLiteral("IP"), in.instrumentAddress, title};
        parts.removeAll(QString());
        v.caption = link ? parts.join(u' ') : title;
    }

    void statusLine()
    {
        StatusLineView &line = v.statusLine;
        if (link) {
            line.link =
                QCoreApplication::translate("PanelRefresh", "Прибор") + QStringLiteral(" IP ") + in.instrumentAddress;
            line.voltage =
                QCoreApplication::translate("PanelRefresh", "%1 В").arg(fixed(s.inputVoltsAverage, voltageDecimals(s)));
            line.mode = modeLabel(s.deviceMode, in.modeLabel);
        } else {
            line.link = QCoreApplication::translate("PanelRefresh", "Соединения НЕТ!");
            line.voltage = Unknown;
            line.mode = in.reconnecting
                ? LabelView{QCoreApplication::translate("PanelRefresh", "переподключение…"), Black}
                : LabelView{Unknown, Black};
        }
    }

    void pcAddress()
    {
        settings.pcAddress =
            QCoreApplication::translate("PanelRefresh", "IP ПК:") + QStringLiteral("            ") + in.pcAddress;
    }

    void connectionControls() { settings.connectionEnabled = !in.autoConnect; }

    void manualAccess(const AccessCheck &holdsAccessCode)
    {
        ManualAccessView &access = settings.access;
        // Starts from the operator's selection. With the link down the code is not checked and the
        // selection is kept, so a lost connection alone does not leave manual mode; the steps that
        // enable hardware controls test `link` as well.
        manual = in.manualSelected;
        access.passwordEnabled = link;
        access.automaticEnabled = link;
        if (!link) {
            access.manualEnabled = false;
        } else if (holdsAccessCode(in.password)) {
            access.manualEnabled = true;
        } else {
            // The code left the field: back to automatic mode in this very pass.
            access.manualEnabled = false;
            manual = false;
        }
        access.manualMode = manual;
    }

    void switchButtons()
    {
        // At most one of the two buttons is enabled, the one that would change the reported state.
        // Both stay disabled without a link or outside manual mode.
        settings.measuringSwitch.onEnabled = link && manual && !s.measuringSwitchOn;
        settings.measuringSwitch.offEnabled = link && manual && s.measuringSwitchOn;
    }

    void switchState() { settings.measuringSwitch.state = link ? switchLabel(s.measuringSwitchOn) : unknownBlack(); }

    static LabelView unknownBlack() { return {Unknown, Black}; }

    void eeprom()
    {
        EepromView &e = settings.eeprom;
        // Without a link the flags in the state record say nothing about the instrument now, so
        // the label shows "?" whatever they hold.
        const auto flagLabel = [&](bool raised, const QString &raisedText) {
            if (!link)
                return unknownBlack();
            return raised ? LabelView{raisedText, Red} : LabelView{text(FlagClear), Green};
        };
        e.over80 = flagLabel(s.eeprom80Percent, QCoreApplication::translate("PanelRefresh", "ЕСТЬ"));
        e.overflow = flagLabel(s.eepromOverflow, text(FlagRaised));
        e.bufferOverflow = flagLabel(s.bufferOverflow, text(FlagRaised));
        if (!link) {
            e.count = Unknown;
            e.percent = Unknown;
            e.progress = 0;
            return;
        }
        e.count = decimal(s.eepromRecordCount);
        e.percent = fixed(eepromPercent(s.eepromRecordCount), 1);
        e.progress = eepromProgress(s.eepromRecordCount, s.eepromCountPeak);
    }

    void checkCoefficients()
    {
        for (std::size_t i = 0; i < coefficients.size(); ++i) {
            coefficients[i] = task::checkCoefficient(in.coefficientTexts[i]);
            settings.coefficients[i].fieldColour = validityColour(coefficients[i].valid);
            settings.coefficients[i].advice = advice::coefficient(in.coefficientTexts[i]);
        }
    }

    void voltagesAndCoefficients()
    {
        // Outside manual mode no coefficient can be typed or sent.
        const bool handy = link && manual;
        for (std::size_t i = 0; i < coefficients.size(); ++i) {
            settings.coefficients[i].fieldEnabled = handy;
            settings.coefficients[i].buttonEnabled = handy && coefficients[i].valid;
        }
        if (!link) {
            settings.adcCode = Unknown;
            settings.volts = Unknown;
            for (CoefficientView &coefficient : settings.coefficients)
                coefficient.present = Unknown;
            return;
        }

        settings.adcCode = s.measuringSwitchOn ? decimal(s.adcCodeAverage) : Unknown;
        settings.volts = s.measuringSwitchOn ? fixed(s.inputVoltsAverage, voltageDecimals(s)) : Unknown;

        const std::array<float, 4> present{
            s.coefficientNoDivider, s.coefficientDiv5, s.coefficientDiv25, s.coefficientDiv125};
        for (std::size_t i = 0; i < present.size(); ++i)
            settings.coefficients[i].present = fixed(present[i], 3);
    }

    void additionalData()
    {
        AdditionalView &more = settings.additional;
        if (!link) {
            // This fills the two optional members too, so clock and operating hours lose their
            // last text when the link drops. The branch below leaves them empty.
            more = {Unknown, Unknown, Unknown, Unknown, Unknown, Unknown};
            return;
        }
        more.endCode = decimal(s.endCodeEcho);
        more.endTime = decimal(s.endTimeTicksEcho);
        more.clockStep = fixed(double(s.clockStepAverage) * units::MillisecondsPerSecond, 1);
        more.measurePeriod = s.testActive ? measurePeriodText(s.measurePeriodTicks) : Unknown;
    }

    void dividers()
    {
        const bool handy = link && manual;
        const bool noneIn = !s.div5On && !s.div25On && !s.div125On;
        const std::array<bool, 3> switchedIn{s.div5On != 0, s.div25On != 0, s.div125On != 0};
        for (std::size_t i = 0; i < switchedIn.size(); ++i) {
            SwitchView &divider = settings.dividers[i];
            divider.state = link ? switchLabel(switchedIn[i]) : unknownBlack();
            // A divider can be switched in only while none is in, so going from 1:5 to 1:25 means
            // switching 1:5 off first and waiting until the state shows it. This keeps the buttons
            // from putting two dividers in together.
            divider.onEnabled = handy && noneIn;
            divider.offEnabled = handy && switchedIn[i];
        }
    }

    void endVoltage()
    {
        endVoltageValid = task::endVoltageCode(s, in.rangeIndex, in.endVoltageText).valid;
        control.endVoltageColour = validityColour(endVoltageValid);
        control.endVoltageAdvice = advice::endVoltage(s, in.rangeIndex, in.endVoltageText);
        control.rangeStep = advice::rangeStep(s, in.rangeIndex);
        control.rangeStepTooltip = advice::rangeStepTooltip(s, in.rangeIndex);
    }

    void endTime()
    {
        endTimeValid = task::endTimeTicks(in.endTimeText, in.endTimeUnitIndex).valid;
        control.endTimeColour = validityColour(endTimeValid);
        control.endTimeAdvice = advice::endTime(in.endTimeText, in.endTimeUnitIndex);
    }

    // Needs no link: the task can be prepared before connecting and is locked only while a test is
    // active.
    void taskFields() { control.taskFieldsEnabled = !s.testActive; }

    void testStatus()
    {
        StartStopView &run = v.startStop;
        if (!link)
            run.status = unknownBlack();
        else if (s.testActive)
            run.status = {QCoreApplication::translate("PanelRefresh", "ВЫПОЛНЯЕТСЯ"), Red};
        else if (manual)
            run.status = {QCoreApplication::translate("PanelRefresh", "ВРУЧНУЮ"), Fuchsia};
        else
            run.status = {QCoreApplication::translate("PanelRefresh", "ОСТАНОВЛЕНО"), Green};

        const bool idleAutomatic = link && !s.testActive && !manual;
        run.startEnabled = idleAutomatic && !s.resultsFileName.isEmpty() && endVoltageValid && endTimeValid &&
            !in.objectName.isEmpty();
        run.stopEnabled = link && s.testActive;
        // While the file does not save, another one takes the waiting measurements,
        // also in the middle of a test.
        control.resultsFileEnabled = idleAutomatic || (link && !manual && in.resultsSaveFailing);
        control.objectNameEnabled = idleAutomatic;
    }

    void resultsFile(const TextWidth &widthOf)
    {
        control.resultsFile = s.resultsFileName.isEmpty()
            ? QCoreApplication::translate("PanelRefresh", "Файл не выбран!")
            : shortenPathToWidth(s.resultsFileName, ResultsFileLabelWidth, widthOf);
    }

    void chartStyle() { v.chartPage.appearance = chart::chartAppearance(s, in.chartPoints); }

    const StationState &s;
    const PanelInputs &in;
    // Read once, so all steps of a pass agree on whether the instrument is connected.
    const bool link;
    bool manual = false;
    std::array<task::Coefficient, 4> coefficients{};
    bool endVoltageValid = false;
    bool endTimeValid = false;
    PanelView v;
    // These two refer into this object's own `v`; a copied Pass would still write into the view of
    // the original.
    ControlPageView &control = v.controlPage;
    SettingsPageView &settings = v.settingsPage;
};

} // namespace

PanelView refreshPanel(
    const StationState &state, const PanelInputs &inputs, const AccessCheck &holdsAccessCode, const TextWidth &widthOf)
{
    return Pass(state, inputs).run(holdsAccessCode, widthOf);
}

std::array<QString, 4> coefficientFieldTexts(const StationState &state)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const std::array<float, 4> present{
        state.coefficientNoDivider, state.coefficientDiv5, state.coefficientDiv25, state.coefficientDiv125};
    std::array<QString, 4> texts;
    for (std::size_t i = 0; i < present.size(); ++i)
        texts[i] = locale.toString(double(present[i]), 'g', 7);
    return texts;
}

QString deviceClockText(const StationState &state)
{
    return QString::number(state.deviceClock);
}

QString operatingHoursText(const StationState &state)
{
    return formatFixed(state.operatingHours, 1, 15);
}
