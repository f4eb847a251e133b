#include "support/InstrumentPeer.h"

#include "support/Telemetry.h"

#include <QTest>

#include <algorithm>

InstrumentPeer::InstrumentPeer(const QString &address, quint16 port)
{
    connect(&server, &QTcpServer::newConnection, this, &InstrumentPeer::take);
    connect(&telemetry, &QTimer::timeout, this, [this] { send(); });
    QVERIFY2(server.listen(QHostAddress(address), port), qPrintable(address + u' ' + server.errorString()));
}

void InstrumentPeer::take()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        if (m_probe && socket->peerPort() == m_probe->localPort() && m_probe->localPort() != 0) {
            m_probeSeen = socket;
            continue;
        }
        accepted.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received += socket->readAll(); });
    }
}

int InstrumentPeer::openCount() const
{
    return int(std::count_if(accepted.cbegin(), accepted.cend(), [](const QPointer<QTcpSocket> &socket) {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void InstrumentPeer::send(frame::Bytes bytes)
{
    if (!lastIsOpen())
        return;
    const frame::Bytes sealed = sealedTelemetry(bytes, ++sequence);
    last()->write(reinterpret_cast<const char *>(sealed.data()), sealed.size());
}

bool InstrumentPeer::settle(int timeoutMs)
{
    QTcpSocket probe;
    m_probe = &probe;
    m_probeSeen.clear();
    probe.connectToHost(server.serverAddress(), server.serverPort());
    // The probe's port is known once it is connected; a connection taken before
    // that is looked at again.
    const bool seen = QTest::qWaitFor(
        [&] {
            if (!m_probeSeen && probe.state() == QAbstractSocket::ConnectedState) {
                for (qsizetype i = 0; i < accepted.size(); ++i) {
                    if (accepted[i] && accepted[i]->peerPort() == probe.localPort()) {
                        m_probeSeen = accepted.takeAt(i);
                        break;
                    }
                }
            }
            return !m_probeSeen.isNull();
        },
        timeoutMs);
    m_probe = nullptr;
    if (m_probeSeen)
        m_probeSeen->deleteLater();
    return seen;
}
