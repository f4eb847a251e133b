#pragma once

#include "FaultInjector.h"
#include "Instrument.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

struct SimOptions {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 5003;
    double framesPerSecond = 10.0;
    double speed = 1.0; // instrument seconds per real second
    InstrumentConfig instrument;
    FaultOptions faults;
    quint64 seed = 1;
    bool quiet = false;
};

struct ParsedSimOptions {
    std::optional<SimOptions> options; // empty on an error, a help or a version request
    QString error;
    bool helpRequested = false;
    bool versionRequested = false;
};

// arguments as the process got them, program name first. Without --seed the
// seed is drawn at random.
ParsedSimOptions parseSimOptions(const QStringList &arguments);

// What --help prints, and what follows the error of a bad command line.
QString simUsage();
