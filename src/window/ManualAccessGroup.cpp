#include "ManualAccessGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace controls;

ManualAccessGroup::ManualAccessGroup(QWidget *page) : QGroupBox(tr(" Управление аппаратной частью прибора "), page)
{
    named(this, "GroupBox1", QRect(4, 87, 294, 66));
    label(this, "Label19", tr("Пароль:"), 8, 20);
    m_password = field(this, "EditPASSWORD", QString(), QRect(60, 16, 120, EditHeight));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    connect(m_password, &QLineEdit::editingFinished, this, &ManualAccessGroup::passwordEntered);
    m_wrongCode = label(this, "LabelPasswordWrong", tr("неверный код"), 186, 20, 100);
    put::textColour(m_wrongCode, Rgb{255, 0, 0});
    m_wrongCode->setVisible(false);
    connect(m_password, &QLineEdit::textChanged, m_wrongCode, &QLabel::hide);
    m_automatic = named(new QRadioButton(tr("Автоматически"), this), "RadioB_AUTO", QRect(8, 42, 120, 17));
    m_automatic->setChecked(true);
    m_manual = named(new QRadioButton(tr("Вручную"), this), "RadioB_HAND", QRect(140, 42, 100, 17));
    m_manual->setEnabled(false);
}

QString ManualAccessGroup::password() const
{
    return m_password->text();
}

void ManualAccessGroup::showWrongCode()
{
    m_wrongCode->setVisible(true);
}

bool ManualAccessGroup::manualModeSelected() const
{
    return m_manual->isChecked();
}

void ManualAccessGroup::showPanel(const ManualAccessView &view)
{
    const auto &[passwordEnabled, automaticEnabled, manualEnabled, manualMode] = view;
    // Before the enabled states: checking "Автоматически" must not wait for it to be enabled.
    if (!manualMode && m_manual->isChecked())
        m_automatic->setChecked(true);
    put::enabled(m_password, passwordEnabled);
    put::enabled(m_automatic, automaticEnabled);
    put::enabled(m_manual, manualEnabled);
}
