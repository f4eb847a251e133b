#include "TelemetryDecoder.h"

#include "Conversions.h"
#include "Frame.h"
#include "LinkEvents.h"
#include "StationState.h"

namespace {

using namespace frame::telemetry;

constexpr qint64 ClockWrap = qint64(1) << 48;
constexpr quint8 ReadingSwitchBits = Div5OnBit | Div25OnBit | Div125OnBit | MeasuringSwitchOnBit;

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
    s.stepRingIndex = nextRingIndex(s.stepRingIndex);
    s.stepRing[s.stepRingIndex] = s.clockStep;
    // Summed in single precision, entry by entry, as the instrument's own figures are.
    float sum = 0.0f;
    for (float step : s.stepRing)
        sum = sum + step;
    s.clockStepAverage = sum * units::RingAveragingFactor;
}

// Codes read through another divider, or with the measuring switch open, are
// other quantities: the average starts anew whenever the switches change, and
// counts only the entries filled since.
void averageCodes(StationState &s)
{
    const quint8 switches = s.switchStatusByte & ReadingSwitchBits;
    if (switches != s.codeRingSwitches) {
        s.codeRingSwitches = switches;
        s.codeRingFilled = 0;
    }
    s.codeRingIndex = nextRingIndex(s.codeRingIndex);
    s.codeRing[s.codeRingIndex] = s.adcCode;
    if (s.codeRingFilled < StationState::RingSize)
        ++s.codeRingFilled;
    quint32 sum = 0;
    for (int back = 0; back < s.codeRingFilled; ++back)
        sum += s.codeRing[std::size_t((s.codeRingIndex - back + StationState::RingSize) % StationState::RingSize)];
    s.adcCodeAverage = sum / s.codeRingFilled;
}

void liveBranch(StationState &s, const quint8 *f)
{
    s.deviceClock = qint64(frame::read48(f + Clock));
    if (s.previousDeviceClock != 0) {
        qint64 ticks = s.deviceClock - s.previousDeviceClock;
        if (ticks < 0) // the 48-bit clock wrapped or the instrument restarted
            ticks += ClockWrap;
        s.clockStep = float(double(float(ticks)) * units::TickSeconds);
    }
    s.previousDeviceClock = s.deviceClock;

    s.adcCode = frame::read16(f + AdcCode);
    averageCodes(s);
    // Converted here, by the switches and coefficients the codes were read with:
    // a record frame carries those of its own measurement.
    s.inputVoltsAverage = float(codeToVolts(s, quint16(s.adcCodeAverage & 0xFFFF)));

    s.operatingHours = double(s.operatingCount) * units::OperatingHoursPerCount;
}

void recordBranch(StationState &s, const quint8 *f, quint16 recordNumber, LinkEvents &events)
{
    const quint64 ticks = frame::read48(f + Clock);
    const quint16 code = frame::read16(f + AdcCode);
    const double volts = double(codeToVolts(s, code));
    const double seconds = double(ticks) * units::TickSeconds;
    const long double days = static_cast<long double>(seconds) * units::DaysPerSecond;
    // Acknowledged only once kept: a measurement the station could not keep stays in
    // the instrument, which offers it again.
    if (events.measurementTaken(days, volts, recordNumber))
        s.lastRecordNumber = recordNumber;
}

void commonTail(StationState &s)
{
    s.testActive = (s.deviceMode == 2 || s.deviceMode == 3) ? 1 : 0;

    if (s.eepromRecordCount == 0)
        s.eepromCountPeak = 0;
    if (s.eepromRecordCount > s.eepromCountPeak)
        s.eepromCountPeak = s.eepromRecordCount;
}

} // namespace

bool decodeTelemetry(StationState &s, const quint8 *f, LinkEvents &events)
{
    s.eepromStatusByte = f[EepromStatus];
    s.eeprom80Percent = bitOf(s.eepromStatusByte, Eeprom80PercentBit);
    s.eepromOverflow = bitOf(s.eepromStatusByte, EepromOverflowBit);
    s.bufferOverflow = bitOf(s.eepromStatusByte, BufferOverflowBit);

    s.switchStatusByte = f[SwitchStatus];
    s.div5On = bitOf(s.switchStatusByte, Div5OnBit);
    s.div25On = bitOf(s.switchStatusByte, Div25OnBit);
    s.div125On = bitOf(s.switchStatusByte, Div125OnBit);
    s.measuringSwitchOn = bitOf(s.switchStatusByte, MeasuringSwitchOnBit);

    s.deviceMode = f[Mode];
    averageSteps(s);
    s.measurePeriodTicks = qint64(frame::read32(f + MeasurePeriod));
    s.coefficientNoDivider = frame::readFloat(f + CoefNoDivider);
    s.coefficientDiv5 = frame::readFloat(f + CoefDiv5);
    s.coefficientDiv25 = frame::readFloat(f + CoefDiv25);
    s.coefficientDiv125 = frame::readFloat(f + CoefDiv125);
    s.operatingCount = frame::read24(f + OperatingCount);
    s.eepromRecordCount = frame::read16(f + RecordCount);
    s.endTimeTicksEcho = qint64(frame::read48(f + EndTime));
    s.endCodeEcho = frame::read16(f + EndCode);

    const quint16 recordNumber = frame::read16(f + RecordNumber);
    if (recordNumber == 0)
        liveBranch(s, f);
    else if (recordNumber != s.lastRecordNumber)
        recordBranch(s, f, recordNumber, events);

    commonTail(s);
    return recordNumber == 0;
}
