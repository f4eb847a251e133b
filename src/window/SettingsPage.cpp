#include "SettingsPage.h"

#include "AdditionalDataGroup.h"
#include "CoefficientGroup.h"
#include "ConnectionGroup.h"
#include "Controls.h"
#include "DividerGroup.h"
#include "EepromGroup.h"
#include "ManualAccessGroup.h"
#include "MeasuringSwitchGroup.h"
#include "TestRunGroup.h"

#include <QPlainTextEdit>

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheetSettings"));
    // Made in the classic layout's order, which is also the order the keyboard visits them.
    m_connection = new ConnectionGroup(this);
    // Never shown: the settings file's line container of the classic layout.
    auto *settingsLines = controls::named(new QPlainTextEdit(this), "Memo_Settings", QRect(310, 290, 100, 40));
    settingsLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    settingsLines->setVisible(false);
    m_access = new ManualAccessGroup(this);
    m_measuringSwitch = new MeasuringSwitchGroup(this);
    m_dividers = new DividerGroup(this);
    m_eeprom = new EepromGroup(this);
    m_coefficients = new CoefficientGroup(this);
    m_testRun = new TestRunGroup(this);
    m_additional = new AdditionalDataGroup(this);

    connect(m_connection, &ConnectionGroup::connectRequested, this, &SettingsPage::connectRequested);
    connect(m_connection, &ConnectionGroup::disconnectRequested, this, &SettingsPage::disconnectRequested);
    connect(m_access, &ManualAccessGroup::passwordEntered, this, &SettingsPage::passwordEntered);
    connect(m_measuringSwitch, &MeasuringSwitchGroup::requestRaised, this, &SettingsPage::requestRaised);
    connect(m_dividers, &DividerGroup::requestRaised, this, &SettingsPage::requestRaised);
    connect(m_coefficients, &CoefficientGroup::requestRaised, this, &SettingsPage::requestRaised);
    connect(m_testRun, &TestRunGroup::startRequested, this, &SettingsPage::startRequested);
    connect(m_testRun, &TestRunGroup::stopRequested, this, &SettingsPage::stopRequested);
}

QString SettingsPage::instrumentAddress() const
{
    return m_connection->instrumentAddress();
}

void SettingsPage::setInstrumentAddress(const QString &address)
{
    m_connection->setInstrumentAddress(address);
}

bool SettingsPage::autoConnect() const
{
    return m_connection->autoConnect();
}

void SettingsPage::setAutoConnect(bool on)
{
    m_connection->setAutoConnect(on);
}

QString SettingsPage::password() const
{
    return m_access->password();
}

bool SettingsPage::manualModeSelected() const
{
    return m_access->manualModeSelected();
}

std::array<QString, 4> SettingsPage::coefficientTexts() const
{
    return m_coefficients->coefficientTexts();
}

void SettingsPage::setCoefficientTexts(const std::array<QString, 4> &texts)
{
    m_coefficients->setCoefficientTexts(texts);
}

QString SettingsPage::focusedFieldProblem() const
{
    return m_coefficients->focusedFieldProblem();
}

void SettingsPage::showWrongAccessCode()
{
    m_access->showWrongCode();
}

void SettingsPage::showDeviceClock(const QString &ticks)
{
    m_additional->showDeviceClock(ticks);
}

void SettingsPage::showOperatingHours(const QString &hours)
{
    m_additional->showOperatingHours(hours);
}

void SettingsPage::showStoreState(const QString &text, const QString &why, bool problem)
{
    m_connection->showStoreState(text, why, problem);
}

void SettingsPage::showPanel(const SettingsPageView &view, const StartStopView &startStop)
{
    const auto &[pcAddress, connectionEnabled, access, measuringSwitch, dividers, eeprom, adcCode, volts, coefficients,
        additional] = view;
    m_connection->showPanel(pcAddress, connectionEnabled);
    m_access->showPanel(access);
    m_measuringSwitch->showPanel(measuringSwitch);
    m_dividers->showPanel(dividers);
    m_eeprom->showPanel(eeprom);
    m_coefficients->showPanel(adcCode, volts, coefficients);
    m_additional->showPanel(additional);
    m_testRun->showPanel(startStop);
}
