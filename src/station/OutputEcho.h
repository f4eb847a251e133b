#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The headless station's lines on its standard output, which must never hold up the
// station or its journal: whoever reads the pipe may be slow, gone or never there. A
// line the descriptor does not take at once is dropped and counted; a reader that
// has gone (a closed pipe) ends the echo. A disk file takes every line.
class OutputEcho {
public:
    // `descriptor`: the one to echo to (standard output), or -1 for none.
    explicit OutputEcho(int descriptor);
    ~OutputEcho();
    OutputEcho(const OutputEcho &) = delete;
    OutputEcho &operator=(const OutputEcho &) = delete;

    // Writes the line if it goes out now, else drops it. Returns what the journal
    // should say about the echo after this line, once each: that lines are being
    // lost, that the reader has gone (with how many were lost until then).
    std::optional<QString> write(const QByteArray &line);

    // A write to a pipe whose reader has gone raises SIGPIPE, which would end the
    // station: on the thread that writes, it is blocked and the write fails instead.
    static void quietBrokenPipeOnThisThread();

    // At the end: how many lines were lost, if any were.
    std::optional<QString> finalReport() const;

    bool active() const { return m_descriptor >= 0 && !m_closed; }
    quint64 dropped() const { return m_dropped; }

private:
    enum class Sent { All, Later, Closed };
    Sent send(const char *data, qsizetype size, qsizetype &done);

    int m_descriptor = -1; // the caller's, or one of our own that never blocks
    bool m_ownDescriptor = false;
    bool m_socket = false;
    bool m_waitsForRoom = false; // blocking pipe: written only as far as poll says there is room
    bool m_closed = false;
    QByteArray m_pending; // the rest of a line the reader took only in part
    quint64 m_dropped = 0;
    bool m_dropReported = false;
};
