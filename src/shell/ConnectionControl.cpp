#include "ConnectionControl.h"

#include "ClientSocket.h"

#include "link/OperatorPrompts.h"

ConnectionControl::ConnectionControl(
    ClientSocket &socket, ConnectionFields &fields, OperatorPrompts &prompts, quint16 port, QObject *parent)
    : QObject(parent), m_socket(socket), m_fields(fields), m_prompts(prompts), m_port(port)
{
    m_reopenGap.setSingleShot(true);
    m_reopenGap.setInterval(ReopenGapMs);
    connect(&m_reopenGap, &QTimer::timeout, this, &ConnectionControl::reopen);
}

void ConnectionControl::BConnectClick()
{
    if (!m_socket.setAddress(m_fields.serverAddress()) || !m_socket.setPort(m_port)) {
        m_prompts.showError(ClientSocket::RefusalText);
        return;
    }
    m_socket.open();
    m_fields.SaveSettings();
}

void ConnectionControl::BDisconnectClick()
{
    m_socket.close();
}

void ConnectionControl::TimerConnectTimer()
{
    if (!m_fields.autoConnectChecked())
        return;
    m_socket.close();
    m_reopenGap.start();
}

void ConnectionControl::reopen()
{
    // The operator may have connected by hand during the gap; that connection stays.
    if (m_socket.isOpen())
        return;
    m_socket.setAddress(m_fields.serverAddress());
    m_socket.setPort(m_port);
    m_socket.open();
}
