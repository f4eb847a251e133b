#include "ClientSocket.h"

#include <QNetworkProxy>

const QString ClientSocket::RefusalText = QStringLiteral("Can't change value while socket is active");

ClientSocket::ClientSocket(QObject *parent) : QObject(parent), m_socket(this)
{
    // The instrument sits on the local network: never through a proxy.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &ClientSocket::onSocketError);
    connect(&m_socket, &QAbstractSocket::connected, this, [this] {
        // Small frames answered one by one: do not let them wait for a full segment.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit opened();
    });
    connect(&m_socket, &QAbstractSocket::disconnected, this, &ClientSocket::closed);
    connect(&m_socket, &QIODevice::readyRead, this, &ClientSocket::bytesArrived);
}

bool ClientSocket::setAddress(const QString &address)
{
    if (isOpen() && address != m_address)
        return false;
    m_address = address;
    return true;
}

bool ClientSocket::setPort(quint16 port)
{
    if (isOpen() && port != m_port)
        return false;
    m_port = port;
    return true;
}

void ClientSocket::open()
{
    if (isOpen())
        return;
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    QHostAddress host;
    if (!host.setAddress(m_address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return; // no name lookup: only a numeric address is taken
    m_socket.connectToHost(host, m_port);
}

void ClientSocket::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
}

bool ClientSocket::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

qint64 ClientSocket::receive(char *buffer, qint64 maxSize)
{
    // Only what the event loop has already taken in: reading never waits.
    if (maxSize < 1 || m_socket.bytesAvailable() < 1)
        return 0;
    return m_socket.read(buffer, maxSize);
}

void ClientSocket::send(const char *data, qint64 size)
{
    if (!isOpen())
        return;
    m_socket.write(data, size);
}

void ClientSocket::onSocketError(QAbstractSocket::SocketError)
{
    // Swallowed: the watchdog's silence is the only report the station needs.
}
