#include "e2e/station_fixture.h"

#include "base/TextFile.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cmath>

namespace e2e {

QString stationExecutable()
{
    return builtProgram({QStringLiteral("src/station"), QStringLiteral("src/shell/station")});
}

QString simulatorExecutable()
{
    return builtProgram({QStringLiteral("sim/instrument-sim")});
}

QString accessCodeExecutable()
{
    return builtProgram({QStringLiteral("src/station-access-code")});
}

// Four lines, the number readResults takes as header before it expects measurements.
QStringList resultsHeader(const QString &objectName)
{
    return {QStringLiteral("Объект: ") + objectName, QStringLiteral("Саморазряд до 1В или 1сут"),
        QStringLiteral("Начало тестирования: 01.02.2026 10:00:00"), QStringLiteral("Время,сут.   U,В")};
}

SimOptions instrumentOptions(const char *address)
{
    SimOptions options;
    options.address = QHostAddress(QString::fromLatin1(address));
    options.port = InstrumentPort;
    options.framesPerSecond = 20;
    // Fixed seeds make the simulator's random choices repeatable from run to run.
    options.seed = 7;
    options.instrument.battery.seed = 7;
    options.faults.seed = 8;
    return options;
}

ResultsReading readResults(const QString &path)
{
    ResultsReading reading;
    // Read once, as the station reads: a second open could meet the station's next save.
    const std::optional<QByteArray> bytes = textfile::readBytes(path);
    if (!bytes) {
        reading.problem = QStringLiteral("cannot read ") + path;
        return reading;
    }
    const QStringList lines = textfile::decodeLines(*bytes);
    if (!bytes->endsWith("\r\n")) {
        reading.problem = QStringLiteral("the last line has no CR LF");
        return reading;
    }
    reading.header = lines.mid(0, 4);
    // Days with 8 decimals, volts with 3: a point as the C locale writes them (a station
    // in the test's own process), or a station program's separator.
    const QString points = QRegularExpression::escape(QStringLiteral(".") + stationDecimalPoint());
    const QRegularExpression measurement(QStringLiteral("^(\\d+[%1]\\d{8}) (-?\\d+[%1]\\d{3})$").arg(points));
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = measurement.match(lines.at(i));
        if (!match.hasMatch()) {
            reading.problem = QStringLiteral("line %1 is no measurement: \"%2\"").arg(i + 1).arg(lines.at(i));
            return reading;
        }
        reading.days << match.captured(1).replace(stationDecimalPoint(), u'.').toDouble();
        reading.volts << match.captured(2).replace(stationDecimalPoint(), u'.').toDouble();
    }
    return reading;
}

// Gives one entry per reading, with -1 for a time off the grid, so indexes stay aligned with days.
// With a 30 s period, 0.00034722 days gives 0.99999, which rounds to 1 and lies within 1e-8 of
// 30/86400; 0.00017361 days (15 s) gives -1.
QList<int> recordIndexes(const ResultsReading &reading, double periodSeconds)
{
    QList<int> indexes;
    for (const double days : reading.days) {
        const double exact = days * 86400.0 / periodSeconds;
        const double nearest = std::round(exact);
        // The text keeps 8 decimals of a day: a little under a millisecond.
        const bool onTheGrid = std::abs(nearest * periodSeconds / 86400.0 - days) < 1e-8;
        indexes << (onTheGrid ? int(nearest) : -1);
    }
    return indexes;
}

StationProcess::StationProcess(const QString &workingDirectory)
{
    m_process.setWorkingDirectory(workingDirectory);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display. LC_ALL overrides the other locale variables, but
    // LANGUAGE is a separate list of preferred languages and has to be removed as well.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    m_process.setProcessEnvironment(environment);
}

StationProcess::~StationProcess()
{
    if (running()) {
        m_process.kill();
        // Waits up to 5 seconds so the killed child is reaped before the QProcess member is
        // destroyed.
        m_process.waitForFinished(5000);
    }
}

bool StationProcess::start(const QStringList &arguments)
{
    const QString program = stationExecutable();
    if (program.isEmpty())
        return false;
    // Started before the launch, so the time measured includes the program's own startup.
    m_sinceStart.start();
    m_process.start(program, arguments);
    return m_process.waitForStarted(10000);
}

} // namespace e2e
