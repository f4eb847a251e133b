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

    QString resultsFileName;

    // Decoded telemetry.
    quint8 eepromStatusByte = 0;
    quint8 switchStatusByte = 0;
    quint8 deviceMode = 0;
    qint64 deviceClock = 0;
    qint64 measurePeriodTicks = 0;
    quint16 adcCode = 0;
    quint16 eepromRecordCount = 0;
    qint64 endTimeTicksEcho = 0;
    quint16 endCodeEcho = 0;
    quint32 operatingCount = 0;
    quint16 lastSequence = 0;
    qint64 previousDeviceClock = 0;
    float clockStep = 0.0f;
    Flag eeprom80Percent = 0;
    Flag eepromOverflow = 0;
    Flag bufferOverflow = 0;
    float coefficientNoDivider = 625.0f;
    float coefficientDiv5 = 125.0f;
    float coefficientDiv25 = 25.0f;
    float coefficientDiv125 = 5.0f;

    // Coefficients the operator wants the instrument to adopt.
    float coefficientToSendNoDivider = 625.0f;
    float coefficientToSendDiv5 = 125.0f;
    float coefficientToSendDiv25 = 25.0f;
    float coefficientToSendDiv125 = 5.0f;

    Flag div5On = 0;
    Flag div25On = 0;
    Flag div125On = 0;
    Flag measuringSwitchOn = 0;
    Flag testActive = 0;
    Flag newFileChosen = 0;
    double operatingHours = 0.0;
    Flag rangeUsesDiv5 = 0;
    Flag rangeUsesDiv25 = 0;
    Flag rangeUsesDiv125 = 0;
    quint8 watchdogCount = 25;
    Flag linkAlive = 0;
    quint8 codeRingIndex = 0;
    quint8 stepRingIndex = 0;
    quint32 adcCodeAverage = 0;
    float inputVoltsAverage = 0.0f;
    float clockStepAverage = 0.0f;
    Colour chartBackColour = 0x000000;
    Colour chartGridColour = 0x808080;
    Colour chartLineColour = 0x00FF00;
    quint16 lastRecordNumber = 0;
    quint16 eepromCountPeak = 0;

    // One-shot requests: raised by storing 1, cleared only by the control frame composer.
    Flag requestMeasuringSwitchOn = 0;
    Flag requestMeasuringSwitchOff = 0;
    Flag requestDiv5On = 0;
    Flag requestDiv5Off = 0;
    Flag requestDiv25On = 0;
    Flag requestDiv25Off = 0;
    Flag requestDiv125On = 0;
    Flag requestDiv125Off = 0;
    Flag requestCoefficientNoDivider = 0;
    Flag requestCoefficientDiv5 = 0;
    Flag requestCoefficientDiv25 = 0;
    Flag requestCoefficientDiv125 = 0;
    Flag requestTestStart = 0;
    Flag requestTestStop = 0;

    // Task values the control frame carries.
    quint16 endCodeToSend = 890;
    qint64 endTimeTicksToSend = 100000;

    Flag busyLatch = 0;

    // The link's own buffers, kept beside the record.
    static constexpr int ReceiveBufferSize = 8192;
    static constexpr int RingSize = 32;
    std::array<quint16, RingSize> codeRing{};
    std::array<float, RingSize> stepRing{};
    // The codes in codeRing that count: those read through the switches of the
    // last live frame (dividers and measuring switch, as the status byte holds
    // them), newest at codeRingIndex.
    quint8 codeRingFilled = 0;
    quint8 codeRingSwitches = 0;
};
