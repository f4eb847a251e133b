#pragma once

#include "link/Frame.h"

#include <QByteArray>
#include <QList>

#include <random>

// Faults for reliability tests; each is off by default.
struct FaultOptions {
    bool splitFrames = false; // each frame in two sends, a pause between
    int splitPauseMs = 20;
    int noiseBytes = 0; // random bytes before every frame
    int badChecksumEvery = 0; // every Nth frame goes out with a wrong checksum
    double dropEverySeconds = 0.0; // the instrument closes the connection
    double stallEverySeconds = 0.0; // the instrument goes silent, connection kept
    double stallForSeconds = 3.0;
    quint64 seed = 1;

    bool any() const
    {
        return splitFrames || noiseBytes > 0 || badChecksumEvery > 0 || dropEverySeconds > 0 || stallEverySeconds > 0;
    }
};

// Bytes for the wire, sent after a pause.
struct WireChunk {
    QByteArray bytes;
    int pauseBeforeMs = 0;
    bool endsFrame = false; // the frame is on the wire once this has gone
    bool frameValid = false; // and its checksum is right
};

// Turns one telemetry frame into what goes on the wire, faults included.
// Dropping and stalling concern the connection and are the server's.
class FaultInjector {
public:
    explicit FaultInjector(const FaultOptions &options);

    QList<WireChunk> prepare(const frame::Bytes &frame);

    quint64 framesCorrupted() const { return m_corrupted; }

private:
    QByteArray noiseBefore(const QByteArray &frame);

    FaultOptions m_options;
    std::mt19937_64 m_random;
    quint64 m_frames = 0;
    quint64 m_corrupted = 0;
    QByteArray m_tail; // the last bytes prepared, shorter than a frame
};
