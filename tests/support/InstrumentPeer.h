#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// The instrument's side of a loopback connection, on an address of its own: it
// takes every connection and keeps it, collects what the station answers on any
// of them, and sends telemetry frames on the last one, by hand or on its timer.
class InstrumentPeer : public QObject {
public:
    explicit InstrumentPeer(const QString &address, quint16 port = 0);

    bool listening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QTcpSocket *last() const { return accepted.isEmpty() ? nullptr : accepted.last().data(); }
    bool lastIsOpen() const { return last() && last()->state() == QAbstractSocket::ConnectedState; }
    int openCount() const;

    // A telemetry frame on the last connection: `bytes` with its type, the next
    // sequence number and the checksum. Nothing when that connection is not open.
    void send(frame::Bytes bytes = {});

    // Returns once a connection opened now has reached this peer and is let go
    // again; it is never among `accepted`. Every connection attempted before has
    // been taken by then, so what `accepted` holds is all there will be of them:
    // the proof that an attempt did not happen.
    bool settle(int timeoutMs = 30000);

    QTcpServer server;
    QList<QPointer<QTcpSocket>> accepted;
    QByteArray received;
    QTimer telemetry; // each timeout sends an empty frame
    quint16 sequence = 0;

private:
    void take();

    QTcpSocket *m_probe = nullptr;
    QPointer<QTcpSocket> m_probeSeen;
};
