#pragma once

#include "FitPath.h"
#include "link/Colour.h"

#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct StationState;

// One pass of the panel refresh as a value: what the window shows, computed from
// the state record and the operator's fields. The window reads its fields into
// PanelInputs, calls RefreshPanel and applies the PanelView it gets back; every
// control is addressed by its object name.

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
    QString serverAddress; // Edit_Server_IP
    QString pcAddress; // the latest address the PC's own name resolved to; empty: none
    bool autoConnect = false; // CheckBoxAutoConnect
    QString password; // EditPASSWORD
    bool manualSelected = false; // RadioB_HAND checked, before this pass
    LabelView modeLabel; // LabelModeState as it stands: an unknown mode code keeps it
    std::array<QString, 4> coefficientTexts; // Edit_UScale, Edit_UScale5, Edit_UScale25, Edit_UScale125
    int rangeIndex = 0; // ComboBoxURange, -1 when nothing is selected
    QString endVoltageText; // EditDCHSelfEndU
    QString endTimeText; // EditDCHSelfEndT
    int endTimeUnitIndex = -1; // ComboBoxDCHSelfEndT
    QString objectName; // EditOBJName
};

struct PanelView {
    QString caption;
    QMap<QString, LabelView> labels; // labels the pass writes, by object name
    QMap<QString, bool> enabled; // controls the pass enables or disables; others keep their state
    QMap<QString, Rgb> fieldColours; // text colours of the checked fields: black valid, red invalid
    int eepromProgress = 0; // ProgressBarEEKp, 0 to 100
    bool selectAutomatic = false; // the code left the password field: check RadioB_AUTO
    bool manualMode = false; // manual mode selected once this pass has run
};

// Whether the password field's text is the access code.
using AccessCheck = std::function<bool(const QString &typed)>;

// Width limit of the results file label, pixels.
constexpr int ResultsFileLabelWidth = 224;

// One pass, in the order the window's steps depend on. Writes into `state` only the
// task values the control frame carries: the coefficients to send (manual mode,
// link alive), the range flags, the end voltage code and the end time ticks.
// Numbers shown and typed use the default QLocale's decimal separator.
PanelView RefreshPanel(
    StationState &state, const PanelInputs &inputs, const AccessCheck &holdsAccessCode, const TextWidth &widthOf);

// The instrument's clock in ticks and its operating hours, as each decoded frame
// shows them while the link is alive.
QString deviceClockText(const StationState &state);
QString operatingHoursText(const StationState &state);
