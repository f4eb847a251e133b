#include "session/ClientSocket.h"
#include "session/ConnectionControl.h"

#include "support/FakePrompts.h"
#include "support/FakeSessionInputs.h"
#include "support/InstrumentPeer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr int Timeout = 5000;

} // namespace

class ConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void opensClosesAndCarriesBytes()
    {
        InstrumentPeer peer("127.0.52.1");
        ClientSocket socket;
        QSignalSpy opened(&socket, &ClientSocket::opened);
        QSignalSpy closed(&socket, &ClientSocket::closed);
        char buffer[16];

        socket.send("lost", 4); // nothing open: nothing goes out, nothing breaks
        QVERIFY(socket.receive(buffer, sizeof buffer) < 1);

        QVERIFY(socket.setAddress("127.0.52.1"));
        QVERIFY(socket.setPort(peer.port()));
        socket.open();
        QVERIFY(opened.wait(Timeout));
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen(), Timeout);
        QVERIFY(socket.receive(buffer, sizeof buffer) < 1); // nothing waiting: at once

        peer.last()->write(QByteArray(20, 'x'));
        qint64 total = 0;
        qint64 largest = 0;
        auto readSome = [&] {
            const qint64 got = socket.receive(buffer, 16);
            largest = qMax(largest, got);
            total += qMax<qint64>(got, 0);
            return total;
        };
        QTRY_COMPARE_WITH_TIMEOUT(readSome(), qint64(20), Timeout);
        QVERIFY(largest <= 16);

        socket.send("ping", 4);
        QTRY_COMPARE_WITH_TIMEOUT(peer.received, QByteArray("ping"), Timeout);

        socket.close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!socket.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!peer.lastIsOpen(), Timeout);
        QVERIFY(socket.receive(buffer, sizeof buffer) < 1);
    }

    void valuesRefusedOnlyWhileOpenAndDifferent()
    {
        InstrumentPeer peer("127.0.52.2");
        ClientSocket socket;
        socket.setAddress("127.0.52.2");
        socket.setPort(peer.port());
        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(socket.isOpen(), Timeout);

        QVERIFY(socket.setAddress("127.0.52.2"));
        QVERIFY(socket.setPort(peer.port()));
        QVERIFY(!socket.setAddress("127.0.52.3"));
        QVERIFY(!socket.setPort(quint16(peer.port() + 1)));
        QCOMPARE(socket.address(), QString("127.0.52.2"));
        QCOMPARE(socket.port(), peer.port());

        socket.open(); // already open: no second connection
        QVERIFY(peer.settle());
        QCOMPARE(peer.accepted.size(), 1);
        QVERIFY(peer.lastIsOpen());

        socket.close();
        QVERIFY(socket.setAddress("127.0.52.3"));
    }

    void failedAttemptsStaySilent_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("host name") << "localhost";
        QTest::newRow("not an address") << "192.168.1";
        QTest::newRow("nobody listening") << "127.0.52.9";
        // Only the whole text as four decimal numbers names the address: nothing
        // reaches 127.0.52.4 through a prefix or another notation of it.
        QTest::newRow("NUL and junk after") << QString::fromLatin1("127.0.52.4\0junk", 15);
        QTest::newRow("blank and junk after") << "127.0.52.4 x";
        QTest::newRow("line end after") << "127.0.52.4\n";
        QTest::newRow("blank before") << " 127.0.52.4";
        QTest::newRow("leading zero") << "127.0.52.04";
        QTest::newRow("hexadecimal") << "0x7f.0.52.4";
        QTest::newRow("three parts") << "127.0.13316";
        QTest::newRow("one number") << "2130719748";
    }
    void failedAttemptsStaySilent()
    {
        QFETCH(QString, address);
        InstrumentPeer peer("127.0.52.4");
        ClientSocket socket;
        socket.setAddress(address);
        socket.setPort(peer.port());
        socket.open();
        QVERIFY(peer.settle());
        QVERIFY(!socket.isOpen());
        QVERIFY(peer.accepted.isEmpty());

        // The next attempt with a good address works as ever.
        socket.setAddress("127.0.52.4");
        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(socket.isOpen(), Timeout);
    }

    void peerClosingEndsTheConnection()
    {
        InstrumentPeer peer("127.0.52.5");
        ClientSocket socket;
        QSignalSpy closed(&socket, &ClientSocket::closed);
        socket.setAddress("127.0.52.5");
        socket.setPort(peer.port());
        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen(), Timeout);
        peer.last()->close();
        QVERIFY(closed.wait(Timeout));
        QVERIFY(!socket.isOpen());
        socket.send("x", 1);
    }

    // A sender faster than the reader fills the system's buffers, not the
    // station's memory; draining in whole reads, as the receive tick does (eight of
    // 8192 bytes as bytes arrive), takes every byte in order without a poll.
    void cappedReadBufferLosesNothing()
    {
        InstrumentPeer peer("127.0.54.1");
        ClientSocket socket;
        socket.setAddress("127.0.54.1");
        socket.setPort(peer.port());
        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen() && socket.isOpen(), Timeout);

        QByteArray sent(4 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < sent.size(); ++i)
            sent[i] = char(i % 251);
        peer.last()->write(sent);
        QTest::qWait(500); // the reader busy elsewhere
        QByteArray received;
        char buffer[8192];
        for (qint64 got; (got = socket.receive(buffer, sizeof buffer)) > 0;)
            received.append(buffer, got);
        QVERIFY2(received.size() <= ClientSocket::ReadBufferBytes, qPrintable(QString::number(received.size())));

        connect(&socket, &ClientSocket::bytesArrived, this, [&] {
            for (int read = 0; read < 8; ++read) {
                const qint64 got = socket.receive(buffer, sizeof buffer);
                if (got > 0)
                    received.append(buffer, got);
                if (got < qint64(sizeof buffer))
                    return;
            }
        });
        // Whatever waits now is announced again only once a read made room.
        for (qint64 got; (got = socket.receive(buffer, sizeof buffer)) > 0;)
            received.append(buffer, got);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), sent.size(), 20000);
        QVERIFY(received == sent);
    }

    // Answers the peer never takes: once more than the cap waits unsent, the
    // connection is reset, and the next attempt opens a new one.
    void unsentAnswersResetTheConnection()
    {
        InstrumentPeer peer("127.0.54.2");
        ClientSocket socket;
        QSignalSpy closed(&socket, &ClientSocket::closed);
        socket.setAddress("127.0.54.2");
        socket.setPort(peer.port());
        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen() && socket.isOpen(), Timeout);
        peer.last()->setReadBufferSize(1024); // it takes nothing more in

        const QByteArray answer(64, 'a');
        qint64 sentBytes = 0;
        QElapsedTimer sending;
        sending.start();
        while (socket.isOpen() && sending.elapsed() < 30000) {
            for (int i = 0; i < 1024 && socket.isOpen(); ++i) {
                socket.send(answer.constData(), answer.size());
                sentBytes += answer.size();
            }
            QCoreApplication::processEvents(); // the system takes what it can
        }
        QVERIFY2(!socket.isOpen(), qPrintable(QString("%1 bytes sent, still open").arg(sentBytes)));
        QCOMPARE(closed.size(), 1);
        socket.send(answer.constData(), answer.size()); // nothing open: nothing goes out

        socket.open();
        QTRY_VERIFY_WITH_TIMEOUT(socket.isOpen(), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(peer.accepted.size(), 2, Timeout);
    }

    void connectRequest_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("connects");
        QTest::newRow("address typed") << "127.0.52.6" << true;
        QTest::newRow("empty address") << "" << false;
    }
    void connectRequest()
    {
        QFETCH(QString, address);
        QFETCH(bool, connects);
        InstrumentPeer peer("127.0.52.6");
        ClientSocket socket;
        FakeSessionInputs fields;
        FakePrompts prompts;
        ConnectionControl control(socket, fields, prompts, peer.port());

        fields.address = address;
        control.connectNow();
        QCOMPARE(fields.saves, 1);
        QCOMPARE(socket.port(), peer.port());
        QVERIFY(peer.settle());
        QTRY_COMPARE_WITH_TIMEOUT(socket.isOpen(), connects, Timeout);
        QCOMPARE(peer.accepted.size(), connects ? 1 : 0);
        QVERIFY(prompts.errors.isEmpty());
        QVERIFY(prompts.messages.isEmpty());
    }

    void connectRequestWhileConnected()
    {
        InstrumentPeer peer("127.0.52.7");
        ClientSocket socket;
        FakeSessionInputs fields;
        FakePrompts prompts;
        ConnectionControl control(socket, fields, prompts, peer.port());
        fields.address = "127.0.52.7";
        control.connectNow();
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen(), Timeout);

        control.connectNow(); // same address: only the settings are written
        QCOMPARE(fields.saves, 2);
        QVERIFY(prompts.errors.isEmpty());

        fields.address = "127.0.52.8";
        control.connectNow();
        QCOMPARE(prompts.errors, QStringList{"Can't change value while socket is active"});
        QCOMPARE(fields.saves, 2);
        QVERIFY(peer.settle());
        QVERIFY(socket.isOpen());
        QCOMPARE(peer.accepted.size(), 1);
        QVERIFY(peer.lastIsOpen());

        control.disconnectNow();
        QTRY_VERIFY_WITH_TIMEOUT(!peer.lastIsOpen(), Timeout);
        QVERIFY(!socket.isOpen());
    }

    void reconnectTick()
    {
        InstrumentPeer peer("127.0.52.10");
        ClientSocket socket;
        FakeSessionInputs fields;
        FakePrompts prompts;
        ConnectionControl control(socket, fields, prompts, peer.port());
        fields.address = "127.0.52.10";

        control.reconnectTick(); // auto-connect off: nothing at all
        QVERIFY(!control.reopenPending());
        QVERIFY(peer.settle());
        QVERIFY(peer.accepted.isEmpty());

        fields.autoConnectOn = true;
        control.reconnectTick();
        QTRY_VERIFY_WITH_TIMEOUT(peer.lastIsOpen(), Timeout);
        QPointer<QTcpSocket> first = peer.last();

        // Each tick closes the silent connection at once and opens a new one after the gap.
        control.reconnectTick();
        QVERIFY(!socket.isOpen());
        QVERIFY(control.reopenPending());
        QTRY_COMPARE_WITH_TIMEOUT(peer.accepted.size(), 2, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!first || first->state() != QAbstractSocket::ConnectedState, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(socket.isOpen(), Timeout);
        QCOMPARE(fields.saves, 0);
        QVERIFY(prompts.errors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ConnectionTest)
#include "tst_connection.moc"
