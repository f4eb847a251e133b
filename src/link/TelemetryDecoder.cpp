#include "TelemetryDecoder.h"

#include "Conversions.h"
#include "FixedPoint.h"
#include "Frame.h"
#include "LinkPort.h"
#include "StationState.h"

namespace {

using namespace frame::telemetry;

constexpr qint64 ClockWrap = qint64(1) << 48;

StationState::Flag bitOf(quint8 byte, quint8 bit)
{
    return (byte & bit) ? 1 : 0;
}

quint8 nextRingIndex(quint8 index)
{
    return quint8((index + 1) % StationState::RingSize);
}

void averageSteps(StationState &s)
{
    s.StepRingIndex = nextRingIndex(s.StepRingIndex);
    s.StepRing[s.StepRingIndex] = s.ClockStep;
    // Summed in single precision, entry by entry, as the instrument's own figures are.
    float sum = 0.0f;
    for (float step : s.StepRing)
        sum = sum + step;
    s.ClockStepAverage = sum * units::RingAveragingFactor;
}

void liveBranch(StationState &s, const quint8 *f, LinkPort &port)
{
    s.DeviceClock = qint64(frame::read48(f + Clock));
    if (s.PrevDeviceClock != 0) {
        qint64 ticks = s.DeviceClock - s.PrevDeviceClock;
        if (ticks < 0) // the 48-bit clock wrapped or the instrument restarted
            ticks += ClockWrap;
        s.ClockStep = float(double(float(ticks)) * units::TickSeconds);
    }
    s.PrevDeviceClock = s.DeviceClock;

    s.AdcCode = frame::read16(f + AdcCode);
    s.CodeRingIndex = nextRingIndex(s.CodeRingIndex);
    s.CodeRing[s.CodeRingIndex] = s.AdcCode;
    quint32 sum = 0;
    for (quint16 code : s.CodeRing)
        sum += code;
    s.AdcCodeAverage = sum >> 5;

    s.OperatingHours = double(s.OperatingCount) * units::OperatingHoursPerCount;
    port.showOperatingHours(formatFixed(s.OperatingHours, 1, 15));
}

void recordBranch(StationState &s, const quint8 *f, quint16 recordNumber, LinkPort &port)
{
    s.LastRecordNumber = recordNumber;
    const quint64 ticks = frame::read48(f + Clock);
    const quint16 code = frame::read16(f + AdcCode);
    const double volts = double(CodeToVolts(s, code));
    const double seconds = double(ticks) * units::TickSeconds;
    const long double days = static_cast<long double>(seconds) * units::DaysPerSecond;
    port.measurementTaken(days, volts);
}

void commonTail(StationState &s, LinkPort &port)
{
    s.TestActive = (s.DeviceMode == 2 || s.DeviceMode == 3) ? 1 : 0;
    s.InputVoltsAverage = float(CodeToVolts(s, quint16(s.AdcCodeAverage & 0xFFFF)));
    port.showDeviceClock(QString::number(s.DeviceClock));

    if (s.EepromRecordCount == 0)
        s.EepromCountPeak = 0;
    if (s.EepromRecordCount > s.EepromCountPeak)
        s.EepromCountPeak = s.EepromRecordCount;

    if (s.TestActive)
        s.NewFileChosen = 0;

    // An idle instrument with every record delivered ends the test on our side:
    // the file name goes, and the Object name once per busy period.
    if (s.EepromRecordCount != 0 || s.TestActive || s.NewFileChosen) {
        s.BusyLatch = 1;
    } else {
        s.ResultsFileName.clear();
        if (s.BusyLatch)
            port.clearObjectName();
        s.BusyLatch = 0;
    }
}

} // namespace

void decodeTelemetry(StationState &s, const quint8 *f, LinkPort &port)
{
    s.EepromStatusByte = f[EepromStatus];
    s.Eeprom80Percent = bitOf(s.EepromStatusByte, Eeprom80PercentBit);
    s.EepromOverflow = bitOf(s.EepromStatusByte, EepromOverflowBit);
    s.BufferOverflow = bitOf(s.EepromStatusByte, BufferOverflowBit);

    s.SwitchStatusByte = f[SwitchStatus];
    s.Div5On = bitOf(s.SwitchStatusByte, Div5OnBit);
    s.Div25On = bitOf(s.SwitchStatusByte, Div25OnBit);
    s.Div125On = bitOf(s.SwitchStatusByte, Div125OnBit);
    s.KuOn = bitOf(s.SwitchStatusByte, KuOnBit);

    s.DeviceMode = f[Mode];
    averageSteps(s);
    s.MeasurePeriodTicks = qint64(frame::read32(f + MeasurePeriod));
    s.ScaleCoefNoDivider = frame::readFloat(f + CoefNoDivider);
    s.ScaleCoefDiv5 = frame::readFloat(f + CoefDiv5);
    s.ScaleCoefDiv25 = frame::readFloat(f + CoefDiv25);
    s.ScaleCoefDiv125 = frame::readFloat(f + CoefDiv125);
    s.OperatingCount = frame::read24(f + OperatingCount);
    s.EepromRecordCount = frame::read16(f + RecordCount);
    s.EndTimeTicksEcho = qint64(frame::read48(f + EndTime));
    s.EndCodeEcho = frame::read16(f + EndCode);

    const quint16 recordNumber = frame::read16(f + RecordNumber);
    if (recordNumber == 0)
        liveBranch(s, f, port);
    else if (recordNumber != s.LastRecordNumber)
        recordBranch(s, f, recordNumber, port);

    commonTail(s, port);
}
