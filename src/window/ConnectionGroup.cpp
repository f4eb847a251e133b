#include "ConnectionGroup.h"

#include "ControlUpdates.h"
#include "Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace controls;

ConnectionGroup::ConnectionGroup(QWidget *page) : QGroupBox(QStringLiteral(" TCP "), page)
{
    named(this, "GroupBoxTCP", QRect(4, -1, 294, 82));
    label(this, "Label_Server_IP", tr("IP прибора:"), 8, 20);
    m_instrumentAddress = field(this, "Edit_Server_IP", QString(), QRect(76, 16, 104, EditHeight));
    m_pcAddress = label(this, "Label_Client_IP", tr("IP ПК:"), 8, 42, 176);
    m_connect = button(this, "BConnect", tr("Подключиться"), QRect(188, 13, 98, 24));
    m_disconnect = button(this, "BDisconnect", tr("Разъединить"), QRect(188, 38, 98, 24));
    m_connect->setEnabled(false);
    m_disconnect->setEnabled(false);
    m_autoConnect =
        named(new QCheckBox(tr("Подключаться автоматически"), this), "CheckBoxAutoConnect", QRect(8, 61, 200, 17));
    // Beyond the classic layout: the store of tests and measurements, under the buttons.
    m_storeState = label(this, "LabelStore", QString(), 188, 63, 98);
    m_storeState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_connect, &QPushButton::clicked, this, &ConnectionGroup::connectRequested);
    connect(m_disconnect, &QPushButton::clicked, this, &ConnectionGroup::disconnectRequested);
}

QString ConnectionGroup::instrumentAddress() const
{
    return m_instrumentAddress->text();
}

void ConnectionGroup::setInstrumentAddress(const QString &address)
{
    m_instrumentAddress->setText(address);
}

bool ConnectionGroup::autoConnect() const
{
    return m_autoConnect->isChecked();
}

void ConnectionGroup::setAutoConnect(bool on)
{
    m_autoConnect->setChecked(on);
}

void ConnectionGroup::showPanel(const QString &pcAddress, bool enabled)
{
    put::text(m_pcAddress, pcAddress);
    for (QWidget *connection : std::initializer_list<QWidget *>{m_connect, m_disconnect, m_instrumentAddress})
        put::enabled(connection, enabled);
}

void ConnectionGroup::showStoreState(const QString &text, const QString &why, bool problem)
{
    put::text(m_storeState, text);
    if (m_storeState->toolTip() != why)
        m_storeState->setToolTip(why);
    put::textColour(m_storeState, problem ? Rgb{255, 0, 0} : Rgb{0, 0, 0});
}
