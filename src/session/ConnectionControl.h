#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class ClientSocket;
class OperatorPrompts;

// What the connection reads from the window and asks of it.
class ConnectionFields {
public:
    virtual ~ConnectionFields() = default;
    virtual QString instrumentAddress() const = 0; // Edit_Server_IP
    virtual bool autoConnect() const = 0; // CheckBoxAutoConnect
    virtual void saveSettings() = 0;
};

// Opening, closing and reopening the instrument connection. It never asks the
// socket whether the link works: the watchdog judges that by the frames.
class ConnectionControl : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 InstrumentPort = 5003;
    static constexpr int ReopenGapMs = 100;

    ConnectionControl(ClientSocket &socket, ConnectionFields &fields, OperatorPrompts &prompts,
        quint16 port = InstrumentPort, QObject *parent = nullptr);

    // "Подключиться": address, port, open, then the settings are saved. A refused address
    // (another one while connected) goes to the error display and stops there.
    void connectNow();
    // "Разъединить": also holds the reopening for need off until "Подключиться".
    void disconnectNow();
    // The reconnect tick: while the connection reopens by itself, close, wait a
    // short gap, reopen.
    void reconnectTick();
    // Whether the station needs the instrument now (a test running, a results file
    // named): then the connection reopens by itself, auto-connect or not.
    void setNeeded(std::function<bool()> needed) { m_needed = std::move(needed); }
    // Auto-connect, or the station needs the instrument, has an address for it, and
    // the operator did not disconnect.
    bool reopensByItself() const;

    bool reopenPending() const { return m_reopenGap.isActive(); }

private:
    void reopen();

    ClientSocket &m_socket;
    ConnectionFields &m_fields;
    OperatorPrompts &m_prompts;
    quint16 m_port;
    std::function<bool()> m_needed;
    bool m_heldOff = false; // "Разъединить" pressed, "Подключиться" not since
    // The gap between close and open, without holding up the window's thread.
    QTimer m_reopenGap;
};
