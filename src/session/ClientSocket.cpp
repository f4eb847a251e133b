#include "ClientSocket.h"

#include "base/LoggingCategories.h"

#include <QNetworkProxy>
#include <QStringList>

#include <optional>

namespace {

// Four decimal numbers from 0 to 255 joined by dots and nothing else: no blanks,
// no signs, no leading zeros (read as octal elsewhere), no shortened or hex
// forms, no NUL with a tail. The strict form of inet_pton.
std::optional<QHostAddress> dottedQuad(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
            return std::nullopt;
        quint32 number = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            number = number * 10 + (c.unicode() - u'0');
        }
        if (number > 255)
            return std::nullopt;
        address = (address << 8) | number;
    }
    return QHostAddress(address);
}

} // namespace

const QString ClientSocket::RefusalText = QStringLiteral("Can't change value while socket is active");

ClientSocket::ClientSocket(QObject *parent) : QObject(parent), m_socket(this)
{
    // The instrument sits on the local network: never through a proxy.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.setReadBufferSize(ReadBufferBytes);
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
    const auto host = dottedQuad(m_address);
    if (!host)
        return; // no name lookup, and no part of the text taken for the whole
    m_socket.connectToHost(*host, m_port);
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
    // Only what the event loop has already taken in: reading never waits. A read
    // that empties the capped buffer lets the socket take in more (Qt re-enables
    // its read notifier then), so draining whole reads keeps the bytes coming.
    if (maxSize < 1 || m_socket.bytesAvailable() < 1)
        return 0;
    return m_socket.read(buffer, maxSize);
}

void ClientSocket::send(const char *data, qint64 size)
{
    if (!isOpen())
        return;
    m_socket.write(data, size);
    if (m_socket.bytesToWrite() <= MaxUnsentBytes)
        return;
    // Reset only when the system itself takes no more.
    m_socket.flush();
    if (m_socket.bytesToWrite() > MaxUnsentBytes) {
        qCWarning(lcLink) << "the instrument takes no answers:" << m_socket.bytesToWrite()
                          << "bytes unsent; connection reset";
        m_socket.abort();
    }
}

void ClientSocket::flush()
{
    if (isOpen())
        m_socket.flush();
}

void ClientSocket::onSocketError(QAbstractSocket::SocketError)
{
    // Swallowed: the watchdog's silence is the only report the station needs.
}
