#include "support/Telemetry.h"

frame::Bytes Telemetry::frameBytes() const
{
    using namespace frame::telemetry;
    frame::Bytes f{};
    f[frame::TypeOffset] = type;
    f[EepromStatus] = eepromStatus;
    f[SwitchStatus] = switchStatus;
    f[Mode] = mode;
    frame::write48(&f[Clock], clock);
    frame::write32(&f[MeasurePeriod], period);
    frame::write16(&f[AdcCode], code);
    frame::writeFloat(&f[CoefNoDivider], coefficients[0]);
    frame::writeFloat(&f[CoefDiv5], coefficients[1]);
    frame::writeFloat(&f[CoefDiv25], coefficients[2]);
    frame::writeFloat(&f[CoefDiv125], coefficients[3]);
    frame::write24(&f[OperatingCount], operating);
    frame::write16(&f[RecordCount], records);
    frame::write48(&f[EndTime], endTime);
    frame::write16(&f[EndCode], endCode);
    frame::write16(&f[RecordNumber], recordNumber);
    frame::write16(&f[Sequence], sequence);
    frame::seal(f.data());
    return f;
}

QByteArray Telemetry::bytes() const
{
    return toByteArray(frameBytes());
}

frame::Bytes sealedTelemetry(frame::Bytes bytes, quint16 sequence)
{
    bytes[frame::TypeOffset] = frame::TelemetryType;
    frame::write16(&bytes[frame::telemetry::Sequence], sequence);
    frame::seal(bytes.data());
    return bytes;
}

QByteArray toByteArray(const frame::Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}
