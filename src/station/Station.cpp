#include "Station.h"

#include "EventJournal.h"
#include "JournalTexts.h"
#include "StationWatch.h"
#include "StoreFeed.h"

#include "link/StationState.h"
#include "results/ResultsLog.h"

#include <QDir>

Station::Station(StationState &state, ResultsLog &log, StationFace &face, OperatorPrompts &prompts,
    quint16 instrumentPort, int journalEcho, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_log(log),
      m_face(face),
      m_directory(QDir::currentPath()),
      m_settingsFile(prompts)
{
    m_session = new InstrumentSession(m_state, m_log, *this, prompts, instrumentPort, this);
    m_storeFeed = new StoreFeed(*m_session, m_directory, this);
    m_watch = new StationWatch(
        *m_session, m_directory, [this] { return m_face.testObjectName(); }, journalEcho, this);
    m_watch->followStore(m_storeFeed->store());
    m_storeFeed->follow(*m_watch);
    connect(m_session, &InstrumentSession::objectNameCleared, this, [this] { m_face.clearTestObjectName(); });
}

Station::~Station()
{
    // What watches the session goes first, then the session; the store after it,
    // once what it was told is written.
    record(journaltext::stationStopped());
    delete m_watch;
    m_watch = nullptr;
    delete m_session;
    m_session = nullptr;
    delete m_storeFeed;
    m_storeFeed = nullptr;
}

void Station::start()
{
    const SettingsBin loaded = m_settingsFile.load(currentSettings());
    applySettings(loaded);
    record(journaltext::stationStarted(m_directory, loaded.serverAddress, loaded.autoConnect));
    if (m_settingsFile.firstStart()) {
        record(journaltext::firstStart(SettingsBinFile::FileName));
        m_face.firstStart();
    }
    m_face.settingsLoaded();
    m_session->loadResultsFile();
    m_storeFeed->resume();
    // Start-up messages come before the face shows anything of the log.
    m_session->messages().flush();
    if (!m_state.resultsFileName.isEmpty())
        record(journaltext::resultsFileLoaded(m_state.resultsFileName, m_log.lineCount()));
    m_face.resultsLoaded();
    m_watch->start();
}

void Station::close()
{
    saveSettings();
    m_watch->flushSettings();
}

StationStore &Station::store()
{
    return m_storeFeed->store();
}

EventJournal &Station::journal()
{
    return m_watch->journal();
}

void Station::record(const QString &text)
{
    m_watch->journal().record(text);
}

SettingsBin Station::currentSettings() const
{
    SettingsBin values = m_face.fieldSettings();
    values.chartBackColour = m_state.chartBackColour;
    values.chartGridColour = m_state.chartGridColour;
    values.chartLineColour = m_state.chartLineColour;
    values.resultsFileName = m_state.resultsFileName;
    return values;
}

void Station::applySettings(const SettingsBin &values)
{
    m_face.showSettings(values);
    m_state.chartBackColour = values.chartBackColour;
    m_state.chartGridColour = values.chartGridColour;
    m_state.chartLineColour = values.chartLineColour;
    m_state.resultsFileName = values.resultsFileName;
}

void Station::saveSettings()
{
    if (m_settingsFile.save(currentSettings()))
        record(journaltext::settingsSaved(SettingsBinFile::FileName));
}
