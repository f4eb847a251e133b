#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

// The two 64-byte frames of the instrument link. Multi-byte fields are
// big-endian; floats are IEEE 754 single precision, most significant byte first.
namespace frame {

constexpr int Size = 64;
using Bytes = std::array<quint8, Size>;

constexpr quint8 TelemetryType = 1;
constexpr quint8 ControlType = 3;

// Byte offsets shared by both frames.
constexpr int TypeOffset = 0;
constexpr int ChecksumOffset = 62;
constexpr int ChecksumSpan = 62; // bytes 0..61 are summed

// Telemetry frame, instrument to station.
namespace telemetry {
constexpr int EepromStatus = 1;
constexpr int SwitchStatus = 2;
constexpr int Mode = 3;
constexpr int Clock = 4; // 48-bit; a record's time stamp in record frames
constexpr int MeasurePeriod = 10; // 32-bit
constexpr int AdcCode = 14; // 16-bit; a record's code in record frames
constexpr int CoefNoDivider = 16;
constexpr int CoefDiv5 = 20;
constexpr int CoefDiv25 = 24;
constexpr int CoefDiv125 = 28;
constexpr int OperatingCount = 45; // 24-bit
constexpr int RecordCount = 48;
constexpr int EndTime = 50; // 48-bit
constexpr int EndCode = 56;
constexpr int RecordNumber = 58;
constexpr int Sequence = 60;

// Byte 1
constexpr quint8 Eeprom80PercentBit = 0x80;
constexpr quint8 EepromOverflowBit = 0x40;
constexpr quint8 BufferOverflowBit = 0x20;
// Byte 2
constexpr quint8 Div5OnBit = 0x80;
constexpr quint8 Div25OnBit = 0x40;
constexpr quint8 Div125OnBit = 0x20;
constexpr quint8 MeasuringSwitchOnBit = 0x10;
} // namespace telemetry

// Control frame, station to instrument.
namespace control {
constexpr int DividerRequests = 1;
constexpr int CoefficientRequests = 2;
constexpr int TestRequests = 3;
constexpr int EndTime = 4; // 48-bit
constexpr int EndCode = 10;
constexpr int CoefNoDivider = 12;
constexpr int CoefDiv5 = 16;
constexpr int CoefDiv25 = 20;
constexpr int CoefDiv125 = 24;
constexpr int RecordAcknowledge = 60;

// Byte 1
constexpr quint8 ManualHighBit = 0x80;
constexpr quint8 Div5OnBit = 0x40;
constexpr quint8 Div5OffBit = 0x20;
constexpr quint8 Div25OnBit = 0x10;
constexpr quint8 Div25OffBit = 0x08;
constexpr quint8 Div125OnBit = 0x04;
constexpr quint8 Div125OffBit = 0x02;
constexpr quint8 ManualLowBit = 0x01;
// Byte 2
constexpr quint8 CoefficientNoDividerBit = 0x80;
constexpr quint8 CoefficientDiv5Bit = 0x40;
constexpr quint8 CoefficientDiv25Bit = 0x20;
constexpr quint8 CoefficientDiv125Bit = 0x10;
// Byte 3
constexpr quint8 TestStartBit = 0x80;
constexpr quint8 TestStopBit = 0x40;
constexpr quint8 ManualBit = 0x20;
constexpr quint8 MeasuringSwitchOnBit = 0x10;
constexpr quint8 MeasuringSwitchOffBit = 0x08;
} // namespace control

// Sum of bytes 0..61, each unsigned; never wraps (62 * 255 < 65536).
quint16 checksum(const quint8 *frame);
bool isValid(const quint8 *frame);
// Writes the checksum of bytes 0..61 into bytes 62..63.
void seal(quint8 *frame);

// Big-endian unsigned integers of 1 to 8 bytes.
quint64 readUnsigned(const quint8 *at, int byteCount);
void writeUnsigned(quint8 *at, int byteCount, quint64 value);

inline quint16 read16(const quint8 *at)
{
    return quint16(readUnsigned(at, 2));
}
inline quint32 read24(const quint8 *at)
{
    return quint32(readUnsigned(at, 3));
}
inline quint32 read32(const quint8 *at)
{
    return quint32(readUnsigned(at, 4));
}
inline quint64 read48(const quint8 *at)
{
    return readUnsigned(at, 6);
}
inline void write16(quint8 *at, quint16 v)
{
    writeUnsigned(at, 2, v);
}
inline void write24(quint8 *at, quint32 v)
{
    writeUnsigned(at, 3, v);
}
inline void write32(quint8 *at, quint32 v)
{
    writeUnsigned(at, 4, v);
}
inline void write48(quint8 *at, quint64 v)
{
    writeUnsigned(at, 6, v);
}

// The bit pattern is copied unchanged: NaN and infinities pass both ways.
float readFloat(const quint8 *at);
void writeFloat(quint8 *at, float value);

} // namespace frame
