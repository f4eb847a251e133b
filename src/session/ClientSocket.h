#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpSocket>

// The instrument connection: a TCP client that never blocks the window's thread
// and keeps every socket error to itself. A failed attempt, a refused or broken
// connection all end the same way: closed, silently; the link watchdog notices.
class ClientSocket : public QObject {
    Q_OBJECT

public:
    explicit ClientSocket(QObject *parent = nullptr);

    // Remembered for the next open. While a connection is open a different value
    // is refused (false) and the one in use stays; an equal value is accepted.
    bool setAddress(const QString &address);
    bool setPort(quint16 port);
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Starts an attempt and returns at once; nothing while a connection is open.
    // A pending attempt is abandoned for the new one. An address whose whole text
    // is not a dotted-decimal IPv4 address (four numbers 0-255, no leading zeros)
    // fails silently, like any other failed attempt.
    void open();
    // Ends an open connection at once and abandons a pending attempt.
    void close();

    bool isOpen() const;
    // Never blocks: the bytes read (at most maxSize), or < 1 when nothing is
    // waiting or no connection is open.
    qint64 receive(char *buffer, qint64 maxSize);
    // Never blocks; sends nothing when no connection is open. Answers the peer
    // does not take pile up here only to MaxUnsentBytes: then the connection is
    // reset, as lost, and the next attempt starts anew.
    void send(const char *data, qint64 size);
    // Hands what waits to the system now, as far as it takes it; never blocks.
    void flush();

    // What the socket takes in ahead of the reader; beyond it the system's buffer
    // fills and TCP slows the sender down.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;
    static constexpr qint64 MaxUnsentBytes = 1024 * 1024;
    static const QString RefusalText;

signals:
    // A connection has been established / has ended (by either side).
    void opened();
    void closed();
    // Bytes wait to be received.
    void bytesArrived();

private:
    void onSocketError(QAbstractSocket::SocketError error);

    QTcpSocket m_socket;
    QString m_address;
    quint16 m_port = 0;
};
