#include "StationWatch.h"

#include "AlarmFeed.h"
#include "EventJournal.h"
#include "JournalTexts.h"
#include "SessionEvents.h"
#include "StationIniWriter.h"
#include "session/InstrumentSession.h"

#include "LiveAnalysis.h"
#include "store/StationStore.h"

#include <QDir>

namespace {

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
    m_analysis =
        new LiveAnalysis(session.log(), AnalysisSettings::load(AnalysisSettings::pathIn(stationDirectory)), this);
    m_analysis->follow(session);
    m_analysisSaver = new StationIniWriter(this);
    m_alarms = new AlarmFeed(session, stationDirectory, std::move(objectName), this);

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
    m_alarms->start();
}

void StationWatch::setAnalysisSettings(const AnalysisSettings &settings)
{
    m_analysis->setSettings(settings);
    const QString path = AnalysisSettings::pathIn(m_directory);
    m_analysisSaver->request([path, settings] { return settings.save(path); });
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

void StationWatch::settingsWritten(bool written)
{
    if (written) {
        m_journal->record(journaltext::settingsSaved(QStringLiteral("Station.ini")));
        return;
    }
    m_journal->record(journaltext::stationIniNotSaved());
    emit settingsNotSaved(NotSavedMessage);
}
