#include "SettingsPage.h"

#include "ControlUpdates.h"
#include "Controls.h"
#include "StartStopRow.h"
#include "TypingRules.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace controls;

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheetSettings"));
    buildConnection();
    buildManualAccess();
    buildMeasuringSwitch();
    buildDividers();
    buildEeprom();
    buildCoefficients();
    buildTestRun();
    buildAdditional();
    wireRequests();
}

void SettingsPage::buildConnection()
{
    QGroupBox *tcp = group(this, "GroupBoxTCP", QStringLiteral(" TCP "), QRect(4, -1, 294, 82));
    label(tcp, "Label_Server_IP", tr("IP прибора:"), 8, 20);
    m_instrumentAddress = field(tcp, "Edit_Server_IP", QString(), QRect(76, 16, 104, EditHeight));
    m_pcAddress = label(tcp, "Label_Client_IP", tr("IP ПК:"), 8, 42, 176);
    m_connect = button(tcp, "BConnect", tr("Подключиться"), QRect(188, 13, 98, 24));
    m_disconnect = button(tcp, "BDisconnect", tr("Разъединить"), QRect(188, 38, 98, 24));
    m_connect->setEnabled(false);
    m_disconnect->setEnabled(false);
    m_autoConnect =
        named(new QCheckBox(tr("Подключаться автоматически"), tcp), "CheckBoxAutoConnect", QRect(8, 61, 200, 17));
    // Beyond the classic layout: the store of tests and measurements, under the buttons in the
    // corner the check box leaves free.
    m_storeState = label(tcp, "LabelStore", QString(), 188, 63, 98);
    m_storeState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_connect, &QPushButton::clicked, this, &SettingsPage::connectRequested);
    connect(m_disconnect, &QPushButton::clicked, this, &SettingsPage::disconnectRequested);

    // Never shown: the settings file's line container of the classic layout.
    auto *settingsLines = named(new QPlainTextEdit(this), "Memo_Settings", QRect(310, 290, 100, 40));
    settingsLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    settingsLines->setVisible(false);
}

void SettingsPage::buildManualAccess()
{
    QGroupBox *hardware = group(this, "GroupBox1", tr(" Управление аппаратной частью прибора "), QRect(4, 87, 294, 66));
    label(hardware, "Label19", tr("Пароль:"), 8, 20);
    m_password = field(hardware, "EditPASSWORD", QString(), QRect(60, 16, 120, EditHeight));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    connect(m_password, &QLineEdit::editingFinished, this, &SettingsPage::passwordEntered);
    m_automatic = named(new QRadioButton(tr("Автоматически"), hardware), "RadioB_AUTO", QRect(8, 42, 120, 17));
    m_automatic->setChecked(true);
    m_manual = named(new QRadioButton(tr("Вручную"), hardware), "RadioB_HAND", QRect(140, 42, 100, 17));
    m_manual->setEnabled(false);
}

void SettingsPage::buildMeasuringSwitch()
{
    QGroupBox *measuringSwitch =
        group(this, "GroupBox2", tr(" Ключ измерения напряжения на Объекте "), QRect(308, -1, 294, 82));
    m_measuringSwitch.on = button(measuringSwitch, "ButtonKU_On", tr("Включить"), QRect(8, 18, 90, ButtonHeight));
    m_measuringSwitch.off = button(measuringSwitch, "ButtonKU_Off", tr("Отключить"), QRect(104, 18, 90, ButtonHeight));
    m_measuringSwitch.on->setEnabled(false);
    m_measuringSwitch.off->setEnabled(false);
    label(measuringSwitch, "Label20", tr("Состояние:"), 8, 56);
    m_measuringSwitch.state = boldLabel(measuringSwitch, "Label_KU", 80, 56, 120);
}

void SettingsPage::buildDividers()
{
    QGroupBox *dividers =
        group(this, "GroupBox13", tr(" Делители напряжения на измерительном входе "), QRect(308, 87, 294, 186));
    struct DividerRow {
        const char *caption;
        QString text;
        const char *state;
        const char *on;
        const char *off;
    };
    const DividerRow layouts[] = {
        {"Label77", tr("Делитель 1:5"), "Label_Div5", "ButtonDiv5_On", "ButtonDiv5_Off"},
        {"Label114", tr("Делитель 1:25"), "Label_Div25", "ButtonDiv25_On", "ButtonDiv25_Off"},
        {"Label115", tr("Делитель 1:125"), "Label_Div125", "ButtonDiv125_On", "ButtonDiv125_Off"},
    };
    int rowY = 20;
    for (std::size_t i = 0; i < m_dividers.size(); ++i) {
        const DividerRow &layout = layouts[i];
        SwitchRow &row = m_dividers[i];
        label(dividers, layout.caption, layout.text, 8, rowY);
        row.state = boldLabel(dividers, layout.state, 100, rowY, 120);
        row.on = button(dividers, layout.on, tr("Включить"), QRect(8, rowY + 17, 90, ButtonHeight));
        row.on->setEnabled(false);
        row.off = button(dividers, layout.off, tr("Отключить"), QRect(104, rowY + 17, 90, ButtonHeight));
        row.off->setEnabled(false);
        rowY += 55;
    }
}

void SettingsPage::buildEeprom()
{
    QGroupBox *eeprom = group(this, "GroupBox3", tr(" Чип EEPROM "), QRect(4, 159, 295, 114));
    label(eeprom, "Label73", tr("Записей"), 150, 16);
    label(eeprom, "Label74", QStringLiteral("%"), 218, 16);
    label(eeprom, "Label9", tr("Заполнение:"), 8, 32);
    m_eeprom.count = label(eeprom, "LabelEEKpCnt", QString(), 160, 32, 30);
    m_eeprom.count->setAlignment(Qt::AlignCenter);
    m_eeprom.percent = boldLabel(eeprom, "LabelEEKpCntPnt", 207, 32, 31, Qt::AlignCenter);
    label(eeprom, "Label10", tr("Заполнение >80%:"), 8, 48);
    m_eeprom.over80 = boldLabel(eeprom, "LabelEEKp80Pnt", 150, 48, 120);
    label(eeprom, "Label1", tr("Переполнение:"), 8, 64);
    m_eeprom.overflow = boldLabel(eeprom, "LabelEEKpOvf", 150, 64, 120);
    label(eeprom, "Label67", tr("Переполнение буфера:"), 8, 80);
    m_eeprom.bufferOverflow = boldLabel(eeprom, "LabelLabelEEKpBftOvf", 150, 80, 120);
    label(eeprom, "Label66", tr("Загрузка данных:"), 8, 96);
    m_eeprom.progress = named(new QProgressBar(eeprom), "ProgressBarEEKp", QRect(150, 95, 136, 14));
    m_eeprom.progress->setRange(0, 100);
    m_eeprom.progress->setValue(0);
    m_eeprom.progress->setTextVisible(false);
}

void SettingsPage::buildCoefficients()
{
    QGroupBox *coefficients =
        group(this, "GroupBox8", tr(" Коэффициенты пересчета напряжения "), QRect(4, 278, 598, 114));
    label(coefficients, "Label5", tr("АЦП"), 86, 16);
    label(coefficients, "Label6", tr("В"), 140, 16);
    label(coefficients, "Label68", tr("Напряжение:"), 8, 34);
    m_adcCode = label(coefficients, "Label_AdcU", QString(), 84, 34, 24);
    m_adcCode->setAlignment(Qt::AlignCenter);
    m_volts = boldLabel(coefficients, "Label_U", 114, 34, 60, Qt::AlignCenter);
    label(coefficients, "Label21", tr("ед. АЦП / В"), 8, 60);
    struct ColumnNames {
        const char *heading;
        QString text;
        const char *field;
        const char *button;
        const char *present;
    };
    const ColumnNames layouts[] = {
        {"Label46", tr("Без делителя"), "Edit_UScale", "Button_UScale", "Label_UScale"},
        {"Label11", tr("Делитель 1:5"), "Edit_UScale5", "Button_UScale5", "Label_UScale5"},
        {"Label14", tr("Делитель 1:25"), "Edit_UScale25", "Button_UScale25", "Label_UScale25"},
        {"Label16", tr("Делитель 1:125"), "Edit_UScale125", "Button_UScale125", "Label_UScale125"},
    };
    int columnX = 204;
    for (std::size_t i = 0; i < m_coefficients.size(); ++i) {
        const ColumnNames &layout = layouts[i];
        CoefficientColumn &column = m_coefficients[i];
        label(coefficients, layout.heading, layout.text, columnX, 16);
        column.field = field(coefficients, layout.field, QStringLiteral("1"), QRect(columnX, 32, 84, EditHeight));
        column.field->setEnabled(false);
        typing::numbersOnly(column.field);
        column.set = button(coefficients, layout.button, tr("Задать"), QRect(columnX, 56, 84, 24));
        column.set->setEnabled(false);
        column.present = label(coefficients, layout.present, QString(), columnX, 92, 90);
        columnX += 98;
    }
    label(coefficients, "Label17", tr("Текущие значения коэффициентов:"), 8, 92);
}

void SettingsPage::buildTestRun()
{
    QGroupBox *startStop = group(this, "GroupBox23", tr(" Управление тестированием Объекта "), QRect(4, 397, 242, 109));
    m_startStop = new StartStopRow(startStop,
        {"Label224", {8, 24}, "LabelTEST4", 96, "ButtonSTART4", QRect(8, 50, 107, ButtonHeight), "ButtonSTOP4",
            QRect(125, 50, 107, ButtonHeight)});
    connect(m_startStop, &StartStopRow::startRequested, this, &SettingsPage::startRequested);
    connect(m_startStop, &StartStopRow::stopRequested, this, &SettingsPage::stopRequested);
}

void SettingsPage::buildAdditional()
{
    QGroupBox *more = group(this, "GroupBox15", tr(" Дополнительно "), QRect(255, 397, 347, 109));
    struct DataRow {
        const char *caption;
        QString text;
        const char *value;
        QLabel **shown;
    };
    const DataRow rows[] = {
        {"Label117", tr("Заданное напряжение окончания теста (АЦП):"), "Label_UEnd", &m_additional.endCode},
        {"Label7", tr("Заданное время окончания теста (АЦП):"), "Label_TEnd", &m_additional.endTime},
        {"Label110", tr("Ход часов Прибора:"), "Label_Time", &m_additional.deviceClock},
        {"Label70", tr("Период обновления, мс:"), "LabelPntTmStp", &m_additional.clockStep},
        {"Label8", tr("Период измерения:"), "Label_MesPrd", &m_additional.measurePeriod},
        {"Label13", tr("Наработка Прибора, ч:"), "Label_OPERTime", &m_additional.operatingHours},
    };
    // Figures stand right-aligned at the group's edge, each from its caption on: the
    // clock and the end time run to 15 digits, wider than a column would hold.
    const int valuesEnd = more->width() - 8;
    int rowY = 17;
    for (const DataRow &row : rows) {
        const QLabel *caption = label(more, row.caption, row.text, 8, rowY);
        const int valueX = caption->geometry().right() + 6;
        *row.shown = boldLabel(more, row.value, valueX, rowY, valuesEnd - valueX, Qt::AlignRight | Qt::AlignVCenter);
        rowY += 15;
    }
}

// The twelve buttons that raise a one-shot request for the next control frame.
void SettingsPage::wireRequests()
{
    const std::pair<QPushButton *, Request> requestButtons[] = {
        {m_measuringSwitch.on, Request::MeasuringSwitchOn},
        {m_measuringSwitch.off, Request::MeasuringSwitchOff},
        {m_dividers[0].on, Request::Div5On},
        {m_dividers[0].off, Request::Div5Off},
        {m_dividers[1].on, Request::Div25On},
        {m_dividers[1].off, Request::Div25Off},
        {m_dividers[2].on, Request::Div125On},
        {m_dividers[2].off, Request::Div125Off},
        {m_coefficients[0].set, Request::CoefficientNoDivider},
        {m_coefficients[1].set, Request::CoefficientDiv5},
        {m_coefficients[2].set, Request::CoefficientDiv25},
        {m_coefficients[3].set, Request::CoefficientDiv125},
    };
    for (const auto &[raiser, request] : requestButtons)
        connect(raiser, &QPushButton::clicked, this, [this, request = request] { emit requestRaised(request); });
}

QString SettingsPage::instrumentAddress() const
{
    return m_instrumentAddress->text();
}

void SettingsPage::setInstrumentAddress(const QString &address)
{
    m_instrumentAddress->setText(address);
}

bool SettingsPage::autoConnect() const
{
    return m_autoConnect->isChecked();
}

void SettingsPage::setAutoConnect(bool on)
{
    m_autoConnect->setChecked(on);
}

QString SettingsPage::password() const
{
    return m_password->text();
}

bool SettingsPage::manualModeSelected() const
{
    return m_manual->isChecked();
}

std::array<QString, 4> SettingsPage::coefficientTexts() const
{
    std::array<QString, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_coefficients[i].field->text();
    return texts;
}

void SettingsPage::setCoefficientTexts(const std::array<QString, 4> &texts)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_coefficients[i].field->setText(texts[i]);
}

void SettingsPage::showDeviceClock(const QString &ticks)
{
    m_additional.deviceClock->setText(ticks);
}

void SettingsPage::showOperatingHours(const QString &hours)
{
    m_additional.operatingHours->setText(hours);
}

void SettingsPage::showStoreState(const QString &text, const QString &why, bool problem)
{
    put::text(m_storeState, text);
    if (m_storeState->toolTip() != why)
        m_storeState->setToolTip(why);
    put::textColour(m_storeState, problem ? Rgb{255, 0, 0} : Rgb{0, 0, 0});
}

void SettingsPage::showPanel(const SettingsPageView &view, const StartStopView &startStop)
{
    const auto &[pcAddress, connectionEnabled, access, measuringSwitch, dividers, eeprom, adcCode, volts, coefficients,
        additional] = view;
    put::text(m_pcAddress, pcAddress);
    for (QWidget *connection : std::initializer_list<QWidget *>{m_connect, m_disconnect, m_instrumentAddress})
        put::enabled(connection, connectionEnabled);

    const auto &[passwordEnabled, automaticEnabled, manualEnabled, manualMode] = access;
    // Before the enabled states: checking "Автоматически" must not wait for it to be enabled.
    if (!manualMode && m_manual->isChecked())
        m_automatic->setChecked(true);
    put::enabled(m_password, passwordEnabled);
    put::enabled(m_automatic, automaticEnabled);
    put::enabled(m_manual, manualEnabled);

    m_measuringSwitch.show(measuringSwitch);
    for (std::size_t i = 0; i < m_dividers.size(); ++i)
        m_dividers[i].show(dividers[i]);
    m_eeprom.show(eeprom);
    put::text(m_adcCode, adcCode);
    put::text(m_volts, volts);
    for (std::size_t i = 0; i < m_coefficients.size(); ++i)
        m_coefficients[i].show(coefficients[i]);
    m_additional.show(additional);
    m_startStop->show(startStop);
}

void SettingsPage::SwitchRow::show(const SwitchView &view) const
{
    const auto &[stateLabel, onEnabled, offEnabled] = view;
    put::label(state, stateLabel);
    put::enabled(on, onEnabled);
    put::enabled(off, offEnabled);
}

void SettingsPage::CoefficientColumn::show(const CoefficientView &view) const
{
    const auto &[fieldColour, fieldEnabled, buttonEnabled, presentValue] = view;
    put::textColour(field, fieldColour);
    put::enabled(field, fieldEnabled);
    put::enabled(set, buttonEnabled);
    put::text(present, presentValue);
}

void SettingsPage::EepromGroup::show(const EepromView &view) const
{
    const auto &[countText, percentText, progressValue, over80Label, overflowLabel, bufferOverflowLabel] = view;
    put::text(count, countText);
    put::text(percent, percentText);
    put::progress(progress, progressValue);
    put::label(over80, over80Label);
    put::label(overflow, overflowLabel);
    put::label(bufferOverflow, bufferOverflowLabel);
}

void SettingsPage::AdditionalGroup::show(const AdditionalView &view) const
{
    const auto &[endCodeText, endTimeText, deviceClockText, clockStepText, measurePeriodText, operatingHoursText] =
        view;
    put::text(endCode, endCodeText);
    put::text(endTime, endTimeText);
    if (deviceClockText)
        put::text(deviceClock, *deviceClockText);
    put::text(clockStep, clockStepText);
    put::text(measurePeriod, measurePeriodText);
    if (operatingHoursText)
        put::text(operatingHours, *operatingHoursText);
}
