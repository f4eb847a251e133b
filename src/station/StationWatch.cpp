#include "StationWatch.h"

#include "AlarmFeed.h"
#include "EventJournal.h"
#include "JournalTexts.h"
#include "SessionEvents.h"
#include "StationIniWriter.h"
#include "session/InstrumentSession.h"

#include "LiveAnalysis.h"
#include "store/StationStore.h"

#include "base/IniFile.h"

#include <QDir>
#include <QSettings>

#include <cmath>

namespace {

const QString RestartSection = QStringLiteral("instrument_restarts");
const QString RestartFileKey = RestartSection + QStringLiteral("/results_file");
const QString RestartDaysKey = RestartSection + QStringLiteral("/offset_days");

InstrumentRestarts::Offset loadRestartOffset(const QString &iniPath)
{
    IniFile ini(iniPath);
    InstrumentRestarts::Offset offset;
    offset.resultsFile = ini.settings().value(RestartFileKey).toString();
    bool ok = false;
    const double days = ini.settings().value(RestartDaysKey).toString().toDouble(&ok);
    offset.days = ok && std::isfinite(days) && days > 0 ? days : 0;
    return offset;
}

bool saveRestartOffset(const QString &iniPath, const InstrumentRestarts::Offset &offset, QString *error)
{
    return IniFile::update(
        iniPath,
        [&offset](QSettings &file) {
            if (offset.days > 0) {
                file.setValue(RestartFileKey, offset.resultsFile);
                file.setValue(RestartDaysKey, QString::number(double(offset.days), 'g', 17));
            } else {
                file.remove(RestartSection);
            }
        },
        error);
}

const QString NotSavedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл настроек Station.ini не удалось сохранить!"));

} // namespace

StationWatch::StationWatch(InstrumentSession &session, const QString &stationDirectory,
    std::function<QString()> objectName, int journalEcho, QObject *parent)
    : QObject(parent), m_directory(stationDirectory)
{
    const JournalLimits::Loaded limits =
        JournalLimits::load(QDir(stationDirectory).filePath(QStringLiteral("Station.ini")));
    m_journal = new EventJournal(stationDirectory, journalEcho, this, limits.limits);
    for (const QString &problem : limits.problems)
        m_journal->record(problem);
    m_events = new SessionEvents(session, *m_journal, this);
    m_analysis = new LiveAnalysis(
        session.log(), AnalysisSettings::load(AnalysisSettings::pathIn(stationDirectory), &m_settingsProblems), this);
    m_analysis->follow(session);
    m_analysisSaver = new StationIniWriter(this);
    m_alarms = new AlarmFeed(session, stationDirectory, std::move(objectName), this);
    // How the results file's days go on past the instrument's restarts, kept across the
    // station's own: read before the results file is loaded, and written before the
    // measurement it places is acknowledged (on the link's thread, as the results file
    // is saved there: once a restart, not once a measurement).
    session.restoreRestartOffset(loadRestartOffset(AnalysisSettings::pathIn(stationDirectory)));
    session.setRestartOffsetKeeper([this](const InstrumentRestarts::Offset &offset) {
        QString error;
        if (!saveRestartOffset(AnalysisSettings::pathIn(m_directory), offset, &error))
            m_journal->record(
                QStringLiteral("Station.ini: смещение времени после перезапуска прибора не сохранено: %1").arg(error));
    });

    connect(m_analysis, &LiveAnalysis::verdictChanged, this, &StationWatch::verdictChanged);
    connect(m_alarms, &AlarmFeed::journalLine, m_journal, &EventJournal::record);
    connect(m_analysisSaver, &StationIniWriter::finished, this, &StationWatch::settingsWritten);
    connect(&m_alarms->saver(), &StationIniWriter::finished, this, &StationWatch::settingsWritten);
    // On standard output at least, and in the file once it takes lines again.
    connect(m_journal, &EventJournal::problem, m_journal, &EventJournal::record);
    connect(m_journal, &EventJournal::recovered, m_journal, &EventJournal::record);
}

StationWatch::~StationWatch()
{
    flushSettings();
    // The journal goes last: whatever the others say on their way out is written.
    delete m_alarms;
    delete m_analysisSaver;
    delete m_analysis;
    delete m_events;
}

void StationWatch::followStore(StationStore &store)
{
    connect(&store, &StationStore::eventOccurred, m_journal,
        [journal = m_journal](const QString &text) { journal->record(journaltext::storeEvent(text)); });
}

void StationWatch::start()
{
    // Said where nobody sees the page's red fields, as the alarms' own.
    for (const QString &problem : std::as_const(m_settingsProblems))
        m_journal->record(problem);
    m_alarms->start();
}

void StationWatch::setAnalysisSettings(const AnalysisSettings &settings)
{
    m_analysis->setSettings(settings);
    const QString path = AnalysisSettings::pathIn(m_directory);
    m_analysisSaver->request([path, settings] {
        QString error;
        return settings.save(path, &error) ? QString() : error;
    });
}

void StationWatch::flushSettings()
{
    m_analysisSaver->flush();
    m_alarms->saver().flush();
}

void StationWatch::verdictChanged(const AnalysisFigures &figures)
{
    m_alarms->setVerdict(figures.verdict, figures.verdictFinal);
    // One line when the verdict becomes final, one when a revision begins or ends,
    // and the verdict itself whenever else it changes.
    if (figures.verdictFinal && !m_journalledFinal)
        m_journal->record(journaltext::verdictFinal(figures));
    else if (figures.verdictFinal && figures.verdictState.revision != m_journalledRevision)
        m_journal->record(journaltext::verdictRevision(figures));
    else
        m_journal->record(journaltext::verdict(figures));
    m_journalledFinal = figures.verdictFinal;
    m_journalledRevision = figures.verdictFinal && figures.verdictState.revision;
}

void StationWatch::settingsWritten(bool written, const QString &error)
{
    if (written) {
        m_journal->record(journaltext::settingsSaved(QStringLiteral("Station.ini")));
        return;
    }
    m_journal->record(journaltext::stationIniNotSaved(error));
    emit settingsNotSaved(NotSavedMessage);
}
