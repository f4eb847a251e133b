/*
 * Moves values between a window's named controls and plain structs: readInputs() collects the
 * fields, RefreshPanel computes a view from them, and apply() writes that view back. Every lookup
 * goes through find(), which keeps what it found in m_found, shared by reading and writing. Once
 * the window is destroyed, lookups give null and apply() returns at once.
 */
#include "PanelApplier.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

namespace {

QColor toColor(const Rgb &c)
{
    return QColor(c.red, c.green, c.blue);
}

Rgb toRgb(const QColor &c)
{
    return Rgb{c.red(), c.green(), c.blue()};
}

// Labels show colour in their window text, edit fields in their text. The disabled
// look stays the style's.
QPalette::ColorRole textRole(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) ? QPalette::Text : QPalette::WindowText;
}

void setTextColour(QWidget *control, const Rgb &colour)
{
    const QPalette::ColorRole role = textRole(control);
    const QColor wanted = toColor(colour);
    QPalette palette = control->palette();
    // Both colour groups must match for the call to be skipped; if just one differs, both are set
    // again.
    if (palette.color(QPalette::Active, role) == wanted && palette.color(QPalette::Inactive, role) == wanted)
        return;
    palette.setColor(QPalette::Active, role, wanted);
    palette.setColor(QPalette::Inactive, role, wanted);
    control->setPalette(palette);
}

void setText(QWidget *control, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(control)) {
        if (label->text() != text)
            label->setText(text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        if (edit->text() != text)
            edit->setText(text);
    }
}

} // namespace

PanelApplier::PanelApplier(QWidget *window) : m_window(window) { }

template<typename Control> Control *PanelApplier::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    // operator[] inserts an empty pointer for a new name. A QPointer turns null when its object is
    // destroyed, so a missing or deleted control is searched for again at the next call, while a
    // live one costs one hash lookup.
    QPointer<QObject> &found = m_found[name];
    if (!found)
        found = m_window->findChild<QObject *>(name);
    // The cache holds plain QObject pointers, so one entry serves every requested type; a control
    // of another class gives null here and counts as missing.
    return qobject_cast<Control *>(found.data());
}

PanelInputs PanelApplier::readInputs() const
{
    PanelInputs in;
    const auto text = [&](const char *name) {
        const auto *edit = find<QLineEdit>(QString::fromLatin1(name));
        return edit ? edit->text() : QString();
    };
    const auto checked = [&](const char *name) {
        const auto *button = find<QAbstractButton>(QString::fromLatin1(name));
        return button && button->isChecked();
    };
    const auto index = [&](const char *name) {
        const auto *list = find<QComboBox>(QString::fromLatin1(name));
        // -1 is also what a combo box reports with nothing selected, so a missing list reads as no
        // selection.
        return list ? list->currentIndex() : -1;
    };

    in.serverAddress = text("Edit_Server_IP");
    in.autoConnect = checked("CheckBoxAutoConnect");
    in.password = text("EditPASSWORD");
    in.manualSelected = checked("RadioB_HAND");
    if (const auto *mode = find<QLabel>(QStringLiteral("LabelModeState")))
        in.modeLabel = {mode->text(), toRgb(mode->palette().color(QPalette::Active, QPalette::WindowText))};
    in.coefficientTexts = {text("Edit_UScale"), text("Edit_UScale5"), text("Edit_UScale25"), text("Edit_UScale125")};
    in.rangeIndex = index("ComboBoxURange");
    in.endVoltageText = text("EditDCHSelfEndU");
    in.endTimeText = text("EditDCHSelfEndT");
    in.endTimeUnitIndex = index("ComboBoxDCHSelfEndT");
    in.objectName = text("EditOBJName");
    return in;
}

void PanelApplier::apply(const PanelView &view)
{
    if (!m_window)
        return;
    if (m_window->windowTitle() != view.caption)
        m_window->setWindowTitle(view.caption);

    for (auto it = view.labels.cbegin(); it != view.labels.cend(); ++it) {
        if (auto *control = find<QWidget>(it.key())) {
            setText(control, it->text);
            // An entry without a colour leaves the label's present colour alone.
            if (it->colour)
                setTextColour(control, *it->colour);
        }
    }
    for (auto it = view.fieldColours.cbegin(); it != view.fieldColours.cend(); ++it) {
        if (auto *control = find<QWidget>(it.key()))
            setTextColour(control, *it);
    }

    // Before the enabled states: checking "Автоматически" must not wait for it to be enabled.
    if (view.selectAutomatic) {
        if (auto *automatic = find<QRadioButton>(QStringLiteral("RadioB_AUTO")); automatic && !automatic->isChecked())
            automatic->setChecked(true);
        // Where the two buttons exclude each other, the check above has already unchecked this
        // one; the step matters when they sit in different groups.
        if (auto *manual = find<QRadioButton>(QStringLiteral("RadioB_HAND")); manual && manual->isChecked())
            manual->setChecked(false);
    }

    for (auto it = view.enabled.cbegin(); it != view.enabled.cend(); ++it) {
        // The attribute is the inverse of the wanted state, so equality means a change is due:
        // attribute true and wanted true is a disabled control to be enabled.
        auto *control = find<QWidget>(it.key());
        // WA_ForceDisabled is the control's own setting, whatever its parents are.
        if (control && control->testAttribute(Qt::WA_ForceDisabled) == *it)
            control->setEnabled(*it);
    }

    if (auto *bar = find<QProgressBar>(QStringLiteral("ProgressBarEEKp")); bar && bar->value() != view.eepromProgress)
        bar->setValue(view.eepromProgress);
}

TextWidth PanelApplier::resultsLabelWidth() const
{
    const QWidget *label = find<QWidget>(QStringLiteral("LabelSelfRezFile"));
    // Without the label the window's font is measured, and without a window the application's
    // default font.
    const QFontMetrics metrics(label ? label->font() : m_window ? m_window->font() : QFont());
    // The function holds its own copy of the metrics, so it can still be called after the label is
    // gone.
    return [metrics](const QString &text) { return metrics.horizontalAdvance(text); };
}

PanelView PanelApplier::refresh(StationState &state, const AccessCheck &holdsAccessCode, const QString &pcAddress)
{
    PanelInputs inputs = readInputs();
    inputs.pcAddress = pcAddress;
    PanelView view = RefreshPanel(state, inputs, holdsAccessCode, resultsLabelWidth());
    apply(view);
    return view;
}

void applyPanelView(QWidget *window, const PanelView &view)
{
    PanelApplier(window).apply(view);
}
