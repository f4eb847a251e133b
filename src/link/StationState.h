#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The one shared record of the station. Field names and order follow the
// instrument protocol; the program holds a single instance and passes it by
// reference, so every test makes its own.
struct StationState {
    using Flag = quint8;
    using Colour = quint32; // 0x00BBGGRR

    QString ResultsFileName;

    // Decoded telemetry.
    quint8 EepromStatusByte = 0;
    quint8 SwitchStatusByte = 0;
    quint8 DeviceMode = 0;
    qint64 DeviceClock = 0;
    qint64 MeasurePeriodTicks = 0;
    quint16 AdcCode = 0;
    quint16 EepromRecordCount = 0;
    qint64 EndTimeTicksEcho = 0;
    quint16 EndCodeEcho = 0;
    quint32 OperatingCount = 0;
    quint16 LastSequence = 0;
    qint64 PrevDeviceClock = 0;
    float ClockStep = 0.0f;
    Flag Eeprom80Percent = 0;
    Flag EepromOverflow = 0;
    Flag BufferOverflow = 0;
    float ScaleCoefNoDivider = 625.0f;
    float ScaleCoefDiv5 = 125.0f;
    float ScaleCoefDiv25 = 25.0f;
    float ScaleCoefDiv125 = 5.0f;

    // Coefficients the operator wants the instrument to adopt.
    float SetScaleNoDivider = 625.0f;
    float SetScaleDiv5 = 125.0f;
    float SetScaleDiv25 = 25.0f;
    float SetScaleDiv125 = 5.0f;

    Flag Div5On = 0;
    Flag Div25On = 0;
    Flag Div125On = 0;
    Flag KuOn = 0;
    Flag TestActive = 0;
    Flag NewFileChosen = 0;
    double OperatingHours = 0.0;
    Flag RangeUsesDiv5 = 0;
    Flag RangeUsesDiv25 = 0;
    Flag RangeUsesDiv125 = 0;
    quint8 WatchdogCount = 25;
    Flag LinkAlive = 0;
    quint8 CodeRingIndex = 0;
    quint8 StepRingIndex = 0;
    quint32 AdcCodeAverage = 0;
    float InputVoltsAverage = 0.0f;
    float ClockStepAverage = 0.0f;
    Colour ChartBackColor = 0x000000;
    Colour ChartGridColor = 0x808080;
    Colour ChartLineColor = 0x00FF00;
    quint16 LastRecordNumber = 0;
    quint16 EepromCountPeak = 0;

    // One-shot requests: raised by storing 1, cleared only by the control frame composer.
    Flag ReqKuOn = 0;
    Flag ReqKuOff = 0;
    Flag ReqDiv5On = 0;
    Flag ReqDiv5Off = 0;
    Flag ReqDiv25On = 0;
    Flag ReqDiv25Off = 0;
    Flag ReqDiv125On = 0;
    Flag ReqDiv125Off = 0;
    Flag ReqSetScaleNoDivider = 0;
    Flag ReqSetScaleDiv5 = 0;
    Flag ReqSetScaleDiv25 = 0;
    Flag ReqSetScaleDiv125 = 0;
    Flag ReqTestStart = 0;
    Flag ReqTestStop = 0;

    // Task values the control frame carries.
    quint16 EndCodeSet = 890;
    qint64 EndTimeTicksSet = 100000;

    Flag BusyLatch = 0;

    // The link's own buffers, kept beside the record.
    static constexpr int ReceiveBufferSize = 8192;
    static constexpr int RingSize = 32;
    std::array<quint16, RingSize> CodeRing{};
    std::array<float, RingSize> StepRing{};
};
