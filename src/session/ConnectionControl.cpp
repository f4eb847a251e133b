#include "ConnectionControl.h"

#include "ClientSocket.h"

#include "base/OperatorPrompts.h"

ConnectionControl::ConnectionControl(
    ClientSocket &socket, ConnectionFields &fields, OperatorPrompts &prompts, quint16 port, QObject *parent)
    : QObject(parent), m_socket(socket), m_fields(fields), m_prompts(prompts), m_port(port)
{
    m_reopenGap.setSingleShot(true);
    m_reopenGap.setInterval(ReopenGapMs);
    connect(&m_reopenGap, &QTimer::timeout, this, &ConnectionControl::reopen);
}

void ConnectionControl::connectNow()
{
    m_heldOff = false;
    if (!m_socket.setAddress(m_fields.instrumentAddress()) || !m_socket.setPort(m_port)) {
        m_prompts.showError(ClientSocket::RefusalText);
        return;
    }
    m_socket.open();
    m_fields.saveSettings();
}

void ConnectionControl::disconnectNow()
{
    m_heldOff = true;
    m_socket.close();
}

bool ConnectionControl::reopensByItself() const
{
    if (m_fields.autoConnect())
        return true;
    return !m_heldOff && m_needed && m_needed() && !m_fields.instrumentAddress().isEmpty();
}

void ConnectionControl::reconnectTick()
{
    if (!reopensByItself())
        return;
    m_socket.close();
    m_reopenGap.start();
}

void ConnectionControl::reopen()
{
    // The operator may have connected by hand during the gap; that connection stays.
    if (m_socket.isOpen())
        return;
    m_socket.setAddress(m_fields.instrumentAddress());
    m_socket.setPort(m_port);
    m_socket.open();
}
