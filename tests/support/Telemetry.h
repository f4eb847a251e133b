#pragma once

#include "link/Frame.h"

#include <QByteArray>

// One telemetry frame as the instrument sends it, field by field.
struct Telemetry {
    quint8 type = frame::TelemetryType;
    quint8 eepromStatus = 0;
    quint8 switchStatus = 0;
    quint8 mode = 1;
    quint64 clock = 0;
    quint32 period = 0;
    quint16 code = 0;
    float coefficients[4] = {625.0f, 125.0f, 25.0f, 5.0f};
    quint32 operating = 0;
    quint16 records = 0;
    quint64 endTime = 0;
    quint16 endCode = 0;
    quint16 recordNumber = 0;
    quint16 sequence = 1;

    frame::Bytes frameBytes() const;
    QByteArray bytes() const;
};

// `bytes` made a telemetry frame: its type, the sequence number and the checksum.
frame::Bytes sealedTelemetry(frame::Bytes bytes, quint16 sequence);
QByteArray toByteArray(const frame::Bytes &bytes);
