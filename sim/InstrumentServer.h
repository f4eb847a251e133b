#pragma once

#include "ControlFrameReader.h"
#include "FaultInjector.h"
#include "Instrument.h"
#include "SimOptions.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// The instrument on a TCP port: one station at a time, telemetry at a fixed
// rate, the instrument's clock running `speed` times real time, faults on demand.
class InstrumentServer : public QObject {
    Q_OBJECT

public:
    using LineSink = std::function<void(const QString &)>;

    explicit InstrumentServer(const SimOptions &options, LineSink log = {}, QObject *parent = nullptr);
    ~InstrumentServer() override;

    bool listen();
    QString errorString() const { return m_server.errorString(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    const Instrument &instrument() const { return m_instrument; }
    bool hasStation() const { return m_station != nullptr; }

    // What crossed the wire since the server started, over all connections.
    struct WireCounts {
        quint64 connections = 0;
        quint64 framesSent = 0; // telemetry frames written whole
        quint64 validFramesSent = 0; // of them, those with a right checksum
        quint64 controlFramesReceived = 0; // checksum-valid control frames
        quint64 bytesSkipped = 0; // station bytes that were not part of a control frame
    };
    const WireCounts &counts() const { return m_counts; }
    // Every frame begun is on the wire: a split frame's rest goes out after its pause.
    bool allSent() const { return m_outgoing.isEmpty(); }

    // The faults on demand: the connection closed now; telemetry held back (the
    // connection kept, the clock running) until resumed.
    void dropConnection();
    void setTelemetryPaused(bool paused);

signals:
    void stationConnected();
    void stationDisconnected();

private:
    void acceptStations();
    void readControlFrames();
    void forgetStation();
    void telemetryTick();
    void send(const frame::Bytes &f);
    void pump();
    bool silent() const;
    void startStall();
    void catchUpClock();
    void say(const QString &line);
    void sayEvents();

    SimOptions m_options;
    LineSink m_log;
    Instrument m_instrument;
    FaultInjector m_faults;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_station;
    ControlFrameReader m_reader;
    QList<WireChunk> m_outgoing;
    QTimer m_telemetryTimer;
    QTimer m_pauseTimer;
    QTimer m_dropTimer;
    QTimer m_stallTimer;
    QTimer m_stallEndTimer;
    QElapsedTimer m_realTime;
    qint64 m_realNsAdvanced = 0;
    bool m_paused = false;
    WireCounts m_counts;
};
