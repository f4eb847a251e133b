#pragma once

#include "FieldAdvice.h"
#include "ShortenedPath.h"
#include "base/Colour.h"
#include "chart/ChartAppearance.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

struct StationState;

// One pass of the panel refresh as a value: what the window shows, computed from
// the state record and the operator's fields. The window reads its fields into
// PanelInputs, calls refreshPanel and shows the PanelView it gets back.
//
// The view is cut along the window: one part for the caption and status line, one
// for the test run row every page repeats, one per page. Each part is shown in one
// place, which takes it apart member by member (a structured binding of the whole
// part), so a member added here without a control to show it stops the build there.

namespace panelcolour {
constexpr Rgb Black{0, 0, 0};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Green{0, 128, 0};
constexpr Rgb Fuchsia{255, 0, 255};
} // namespace panelcolour

struct LabelView {
    QString text;
    std::optional<Rgb> colour; // empty: the label keeps the colour it has
    friend bool operator==(const LabelView &, const LabelView &) = default;
};

struct PanelInputs {
    QString instrumentAddress; // "IP прибора:"
    QString pcAddress; // the latest address the PC's own name resolved to; empty: none
    bool autoConnect = false; // "Подключаться автоматически"
    QString password; // "Пароль:"
    bool manualSelected = false; // "Вручную" checked, before this pass
    LabelView modeLabel; // the instrument's mode as shown: an unknown mode code keeps it
    std::array<QString, 4> coefficientTexts; // no divider, 1:5, 1:25, 1:125
    int rangeIndex = 0; // voltage range list, -1 when nothing is selected
    QString endVoltageText;
    QString endTimeText;
    int endTimeUnitIndex = -1;
    QString objectName; // the Object under test
    bool chartPoints = false; // "Точки"
    // The link is down and the session reopens it by itself.
    bool reconnecting = false;
    // The results file does not save: another may be chosen while the test runs.
    bool resultsSaveFailing = false;
};

// Along the window's bottom edge.
struct StatusLineView {
    QString link; // "Соединения НЕТ!" or the instrument's address
    QString voltage; // the Object's voltage, after "Напряжение:"
    LabelView mode; // the instrument's mode, after "Состояние:"; "переподключение…" while reopening
};

// "Тестирование Объекта:" with its start and stop buttons, alike on all three pages.
struct StartStopView {
    LabelView status;
    bool startEnabled = false;
    bool stopEnabled = false;
};

// Page "Управление": the task, the results file and the Object name.
struct ControlPageView {
    bool taskFieldsEnabled = false; // range, end voltage, end time and its unit
    Rgb endVoltageColour; // black valid, red invalid
    Rgb endTimeColour;
    bool resultsFileEnabled = false; // "Файл..."
    bool objectNameEnabled = false;
    QString resultsFile; // the results file's path as it fits its label
    FieldAdvice endVoltageAdvice; // why red, and what is allowed
    FieldAdvice endTimeAdvice;
    QString rangeStep; // one ADC step on the selected range: "шаг 40 мВ"
    QString rangeStepTooltip;
};

// Page "График U": the chart's colours and markers, and the three colour panels.
struct ChartPageView {
    chart::ChartAppearance appearance;
};

// The measuring switch and each divider: a state label and two buttons.
struct SwitchView {
    LabelView state; // "ВКЛЮЧЕН", "ОТКЛЮЧЕН" or "?"
    bool onEnabled = false; // "Включить"
    bool offEnabled = false; // "Отключить"
};

// Manual mode ("Вручную") works the instrument's hardware by hand; it needs the
// access code in the password field.
struct ManualAccessView {
    bool passwordEnabled = false;
    bool automaticEnabled = false;
    bool manualEnabled = false;
    bool manualMode = false; // selected once this pass has run: "Автоматически" is checked when not
};

// The instrument's EEPROM record memory.
struct EepromView {
    QString count; // records held
    QString percent; // of the 520-record memory
    int progress = 0; // 0 to 100: rises while the memory is read out
    LabelView over80;
    LabelView overflow;
    LabelView bufferOverflow;
};

// A scale coefficient (ADC units per volt) for one divider state.
struct CoefficientView {
    Rgb fieldColour; // black valid, red invalid
    bool fieldEnabled = false;
    bool buttonEnabled = false; // "Задать" sends the field's value
    QString present; // the instrument's coefficient now
    FieldAdvice advice; // why red, and what is allowed
};

// " Дополнительно ": figures the instrument reports. Clock and operating hours come
// with each decoded frame while the link is alive; the pass writes them only when it is down.
struct AdditionalView {
    QString endCode; // end voltage as set in the instrument, ADC code
    QString endTime; // end time as set in the instrument, ticks
    std::optional<QString> deviceClock; // empty: the frame's text stays
    QString clockStep; // ms between live frames
    QString measurePeriod;
    std::optional<QString> operatingHours;
};

// Page "Настройки".
struct SettingsPageView {
    QString pcAddress; // "IP ПК:" and the PC's own address
    bool connectionEnabled = false; // connect, disconnect and the instrument's address
    ManualAccessView access;
    SwitchView measuringSwitch;
    std::array<SwitchView, 3> dividers; // 1:5, 1:25, 1:125
    EepromView eeprom;
    QString adcCode; // the Object's voltage as an ADC code
    QString volts;
    std::array<CoefficientView, 4> coefficients; // no divider, 1:5, 1:25, 1:125
    AdditionalView additional;
};

struct PanelView {
    QString caption;
    StatusLineView statusLine;
    StartStopView startStop;
    ControlPageView controlPage;
    ChartPageView chartPage;
    SettingsPageView settingsPage;
};

// Whether the password field's text is the access code.
using AccessCheck = std::function<bool(const QString &typed)>;

// Width limit of the results file label, pixels.
constexpr int ResultsFileLabelWidth = 224;

// One pass, in the order the window's steps depend on. It only draws: the task values
// the control frame carries are the session's, and the fields' colours come from the
// same checks. Numbers shown and typed use the default QLocale's decimal separator.
PanelView refreshPanel(
    const StationState &state, const PanelInputs &inputs, const AccessCheck &holdsAccessCode, const TextWidth &widthOf);

// The instrument's present coefficients as the coefficient fields take them (no
// group separator, the locale's decimal one): what the fields hold once heard.
std::array<QString, 4> coefficientFieldTexts(const StationState &state);

// The instrument's clock in ticks and its operating hours, as each decoded frame
// shows them while the link is alive.
QString deviceClockText(const StationState &state);
QString operatingHoursText(const StationState &state);
