#include "StationIniWriter.h"

#include <QtConcurrent/QtConcurrentRun>

StationIniWriter::StationIniWriter(QObject *parent, int settleMs) : QObject(parent)
{
    m_thread.setMaxThreadCount(1);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &StationIniWriter::startWaiting);
    connect(&m_running, &QFutureWatcher<QString>::finished, this, [this] {
        const QString error = m_running.result();
        emit finished(error.isEmpty(), error);
        if (std::exchange(m_queued, false))
            startWaiting();
    });
}

StationIniWriter::~StationIniWriter()
{
    m_running.disconnect(this);
    writeOut(false);
}

void StationIniWriter::request(Write write)
{
    m_waiting = std::move(write);
    m_settle.start();
}

void StationIniWriter::startWaiting()
{
    if (!m_waiting)
        return;
    if (m_running.isRunning()) {
        m_queued = true;
        return;
    }
    m_running.setFuture(QtConcurrent::run(&m_thread, std::exchange(m_waiting, Write())));
}

void StationIniWriter::flush()
{
    writeOut(true);
}

void StationIniWriter::writeOut(bool announce)
{
    m_settle.stop();
    m_queued = false;
    if (m_running.isRunning())
        m_running.waitForFinished();
    if (!m_waiting)
        return;
    const QString error = QtConcurrent::run(&m_thread, std::exchange(m_waiting, Write())).result();
    if (announce)
        emit finished(error.isEmpty(), error);
}
