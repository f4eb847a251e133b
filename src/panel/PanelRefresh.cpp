#include "PanelRefresh.h"

#include "TaskParameters.h"
#include "link/Conversions.h"
#include "link/FixedPoint.h"
#include "link/LocalTimeText.h"
#include "link/StationState.h"

#include <QTime>

#include <cmath>

using namespace panelcolour;

namespace {

const QString Unknown = QStringLiteral("?");
const QString SwitchedOn = QStringLiteral("ВКЛЮЧЕН");
const QString SwitchedOff = QStringLiteral("ОТКЛЮЧЕН");
const QString FlagRaised = QStringLiteral("ПРОИЗОШЛО!");
const QString FlagClear = QStringLiteral("НЕТ");
const QString WindowTitle = QStringLiteral("РЕГИСТРАТОР САМОРАЗРЯДА");

constexpr int EepromCapacity = 520;

const std::array<QString, 4> CoefficientFields{
    QStringLiteral("Edit_UScale"),
    QStringLiteral("Edit_UScale5"),
    QStringLiteral("Edit_UScale25"),
    QStringLiteral("Edit_UScale125"),
};
const std::array<QString, 4> CoefficientButtons{
    QStringLiteral("Button_UScale"),
    QStringLiteral("Button_UScale5"),
    QStringLiteral("Button_UScale25"),
    QStringLiteral("Button_UScale125"),
};

// The voltage shows fewer decimals the coarser the divider switched in.
int voltageDecimals(const StationState &s)
{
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
    return on ? LabelView{SwitchedOn, Green} : LabelView{SwitchedOff, Red};
}

LabelView modeLabel(quint8 mode, const LabelView &previous)
{
    switch (mode) {
    case 0: return {QStringLiteral("ИНИЦИАЛИЗАЦИЯ"), Black};
    case 1: return {QStringLiteral("ПРОСТОЙ"), Black};
    case 2: return {QStringLiteral("В РАБОТЕ"), Black};
    case 3: return {QStringLiteral("ИЗМЕРЕНИЕ"), Black};
    case 4: return {QStringLiteral("РУЧНОЙ РЕЖИМ"), Fuchsia};
    default: return previous;
    }
}

// The measurement period as a time of day: whole days are dropped.
QString measurePeriodText(qint64 ticks)
{
    constexpr qint64 MsPerDay = 86'400'000;
    const long double days = (long double)ticks * units::TickSeconds * units::DaysPerSecond;
    const long double dayFraction = std::fabs(days - std::trunc(days));
    const qint64 ms = std::llround(dayFraction * MsPerDay) % MsPerDay;
    return longTimeText(QTime::fromMSecsSinceStartOfDay(int(ms)));
}

float eepromPercent(quint16 count)
{
    return float(double(float(count * 100)) * (1.0 / EepromCapacity));
}

// Rises from 0 toward 100 while the instrument's memory is read out.
int eepromProgress(quint16 count, quint16 peak)
{
    if (count == 0 || peak == 0)
        return 0;
    const float progress = float(100.0 - double(float(count * 100)) / peak);
    return std::clamp(int(progress), 0, 100);
}

class Pass {
public:
    Pass(StationState &state, const PanelInputs &in) : s(state), in(in), link(state.linkAlive != 0) { }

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
        task::applyRange(s, in.rangeIndex);
        endVoltage();
        endTime();
        taskFields();
        testStatus();
        resultsFile(widthOf);
        return v;
    }

private:
    void label(const QString &name, const QString &text, std::optional<Rgb> colour = std::nullopt)
    {
        v.labels.insert(name, LabelView{text, colour});
    }
    void label(const QString &name, const LabelView &view) { v.labels.insert(name, view); }
    void enable(const QString &name, bool enabled) { v.enabled.insert(name, enabled); }
    void fieldValidity(const QString &name, bool valid) { v.fieldColours.insert(name, valid ? Black : Red); }

    void caption()
    {
        v.caption = link ? QStringLiteral("IP") + in.serverAddress + QLatin1Char(' ') + WindowTitle : WindowTitle;
    }

    void statusLine()
    {
        if (link) {
            label(QStringLiteral("LabelIP"), QStringLiteral("Прибор  IP ") + in.serverAddress);
            label(QStringLiteral("LabelUState"), fixed(s.inputVoltsAverage, voltageDecimals(s)) + QStringLiteral(" В"));
            label(QStringLiteral("LabelModeState"), modeLabel(s.deviceMode, in.modeLabel));
        } else {
            label(QStringLiteral("LabelIP"), QStringLiteral("Соединения НЕТ!"));
            label(QStringLiteral("LabelUState"), Unknown);
            label(QStringLiteral("LabelModeState"), Unknown, Black);
        }
    }

    void pcAddress() { label(QStringLiteral("Label_Client_IP"), QStringLiteral("IP ПК:            ") + in.pcAddress); }

    void connectionControls()
    {
        for (const char *name : {"BConnect", "BDisconnect", "Edit_Server_IP"})
            enable(QString::fromLatin1(name), !in.autoConnect);
    }

    void manualAccess(const AccessCheck &holdsAccessCode)
    {
        manual = in.manualSelected;
        enable(QStringLiteral("EditPASSWORD"), link);
        enable(QStringLiteral("RadioB_AUTO"), link);
        if (!link) {
            enable(QStringLiteral("RadioB_HAND"), false);
        } else if (holdsAccessCode(in.password)) {
            enable(QStringLiteral("RadioB_HAND"), true);
        } else {
            enable(QStringLiteral("RadioB_HAND"), false);
            v.selectAutomatic = true;
            manual = false;
        }
        v.manualMode = manual;
    }

    void switchButtons()
    {
        enable(QStringLiteral("ButtonKU_On"), link && manual && !s.measuringSwitchOn);
        enable(QStringLiteral("ButtonKU_Off"), link && manual && s.measuringSwitchOn);
    }

    void switchState()
    {
        label(QStringLiteral("Label_KU"), link ? switchLabel(s.measuringSwitchOn) : LabelView{Unknown, Black});
    }

    void eeprom()
    {
        const auto flagLabel = [&](const char *name, bool raised, const QString &raisedText) {
            if (!link)
                label(QString::fromLatin1(name), Unknown, Black);
            else
                label(QString::fromLatin1(name), raised ? LabelView{raisedText, Red} : LabelView{FlagClear, Green});
        };
        flagLabel("LabelEEKp80Pnt", s.eeprom80Percent, QStringLiteral("ЕСТЬ"));
        flagLabel("LabelEEKpOvf", s.eepromOverflow, FlagRaised);
        flagLabel("LabelLabelEEKpBftOvf", s.bufferOverflow, FlagRaised);
        if (!link) {
            label(QStringLiteral("LabelEEKpCnt"), Unknown);
            label(QStringLiteral("LabelEEKpCntPnt"), Unknown);
            v.eepromProgress = 0;
            return;
        }
        label(QStringLiteral("LabelEEKpCnt"), decimal(s.eepromRecordCount));
        label(QStringLiteral("LabelEEKpCntPnt"), fixed(eepromPercent(s.eepromRecordCount), 1));
        v.eepromProgress = eepromProgress(s.eepromRecordCount, s.eepromCountPeak);
    }

    void checkCoefficients()
    {
        for (std::size_t i = 0; i < coefficients.size(); ++i) {
            coefficients[i] = task::checkCoefficient(in.coefficientTexts[i]);
            fieldValidity(CoefficientFields[i], coefficients[i].valid);
        }
    }

    void voltagesAndCoefficients()
    {
        const std::array<QString, 4> presentLabels{QStringLiteral("Label_UScale"), QStringLiteral("Label_UScale5"),
            QStringLiteral("Label_UScale25"), QStringLiteral("Label_UScale125")};
        // Outside manual mode no coefficient can be typed or sent, and none is copied.
        const bool handy = link && manual;
        for (std::size_t i = 0; i < CoefficientFields.size(); ++i) {
            enable(CoefficientFields[i], handy);
            enable(CoefficientButtons[i], handy && coefficients[i].valid);
        }
        if (!link) {
            label(QStringLiteral("Label_AdcU"), Unknown);
            label(QStringLiteral("Label_U"), Unknown);
            for (const QString &present : presentLabels)
                label(present, Unknown);
            return;
        }

        label(QStringLiteral("Label_AdcU"), s.measuringSwitchOn ? decimal(s.adcCodeAverage) : Unknown);
        label(
            QStringLiteral("Label_U"), s.measuringSwitchOn ? fixed(s.inputVoltsAverage, voltageDecimals(s)) : Unknown);

        if (manual) {
            const std::array<float *, 4> toSend{&s.coefficientToSendNoDivider, &s.coefficientToSendDiv5,
                &s.coefficientToSendDiv25, &s.coefficientToSendDiv125};
            for (std::size_t i = 0; i < toSend.size(); ++i) {
                if (coefficients[i].valid)
                    *toSend[i] = coefficients[i].value;
            }
        }

        const std::array<float, 4> present{
            s.coefficientNoDivider, s.coefficientDiv5, s.coefficientDiv25, s.coefficientDiv125};
        for (std::size_t i = 0; i < present.size(); ++i)
            label(presentLabels[i], fixed(present[i], 3));
    }

    void additionalData()
    {
        if (!link) {
            for (const char *name :
                {"Label_UEnd", "Label_TEnd", "Label_Time", "LabelPntTmStp", "Label_MesPrd", "Label_OPERTime"})
                label(QString::fromLatin1(name), Unknown);
            return;
        }
        label(QStringLiteral("Label_UEnd"), decimal(s.endCodeEcho));
        label(QStringLiteral("Label_TEnd"), decimal(s.endTimeTicksEcho));
        label(QStringLiteral("LabelPntTmStp"), fixed(double(s.clockStepAverage) * units::MillisecondsPerSecond, 1));
        label(QStringLiteral("Label_MesPrd"), s.testActive ? measurePeriodText(s.measurePeriodTicks) : Unknown);
    }

    void dividers()
    {
        const auto state = [&](bool on) { return link ? switchLabel(on) : LabelView{Unknown, Black}; };
        label(QStringLiteral("Label_Div5"), state(s.div5On));
        label(QStringLiteral("Label_Div25"), state(s.div25On));
        label(QStringLiteral("Label_Div125"), state(s.div125On));

        const bool handy = link && manual;
        const bool noneIn = !s.div5On && !s.div25On && !s.div125On;
        for (const char *name : {"ButtonDiv5_On", "ButtonDiv25_On", "ButtonDiv125_On"})
            enable(QString::fromLatin1(name), handy && noneIn);
        enable(QStringLiteral("ButtonDiv5_Off"), handy && s.div5On);
        enable(QStringLiteral("ButtonDiv25_Off"), handy && s.div25On);
        enable(QStringLiteral("ButtonDiv125_Off"), handy && s.div125On);
    }

    void endVoltage()
    {
        endVoltageValid = task::applyEndVoltage(s, in.endVoltageText);
        fieldValidity(QStringLiteral("EditDCHSelfEndU"), endVoltageValid);
    }

    void endTime()
    {
        endTimeValid = task::applyEndTime(s, in.endTimeText, in.endTimeUnitIndex);
        fieldValidity(QStringLiteral("EditDCHSelfEndT"), endTimeValid);
    }

    void taskFields()
    {
        for (const char *name : {"ComboBoxURange", "EditDCHSelfEndU", "EditDCHSelfEndT", "ComboBoxDCHSelfEndT"})
            enable(QString::fromLatin1(name), !s.testActive);
    }

    void testStatus()
    {
        LabelView status;
        if (!link)
            status = {Unknown, Black};
        else if (s.testActive)
            status = {QStringLiteral("ВЫПОЛНЯЕТСЯ"), Red};
        else if (manual)
            status = {QStringLiteral("ВРУЧНУЮ"), Fuchsia};
        else
            status = {QStringLiteral("ОСТАНОВЛЕНО"), Green};
        for (const char *name : {"LabelTEST1", "LabelTEST2", "LabelTEST4"})
            label(QString::fromLatin1(name), status);

        const bool idleAutomatic = link && !s.testActive && !manual;
        const bool startable = idleAutomatic && !s.resultsFileName.isEmpty() && endVoltageValid && endTimeValid &&
            !in.objectName.isEmpty();
        for (const char *name : {"ButtonSTART1", "ButtonSTART2", "ButtonSTART4"})
            enable(QString::fromLatin1(name), startable);
        for (const char *name : {"ButtonSTOP1", "ButtonSTOP2", "ButtonSTOP4"})
            enable(QString::fromLatin1(name), link && s.testActive);
        enable(QStringLiteral("ButtonSelfRezFile"), idleAutomatic);
        enable(QStringLiteral("EditOBJName"), idleAutomatic);
    }

    void resultsFile(const TextWidth &widthOf)
    {
        label(QStringLiteral("LabelSelfRezFile"),
            s.resultsFileName.isEmpty() ? QStringLiteral("Файл не выбран!")
                                        : fitPathToWidth(s.resultsFileName, ResultsFileLabelWidth, widthOf));
    }

    StationState &s;
    const PanelInputs &in;
    const bool link;
    bool manual = false;
    std::array<task::Coefficient, 4> coefficients{};
    bool endVoltageValid = false;
    bool endTimeValid = false;
    PanelView v;
};

} // namespace

PanelView RefreshPanel(
    StationState &state, const PanelInputs &inputs, const AccessCheck &holdsAccessCode, const TextWidth &widthOf)
{
    return Pass(state, inputs).run(holdsAccessCode, widthOf);
}

QString deviceClockText(const StationState &state)
{
    return QString::number(state.deviceClock);
}

QString operatingHoursText(const StationState &state)
{
    return formatFixed(state.operatingHours, 1, 15);
}
