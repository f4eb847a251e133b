#include "HeadlessStation.h"

#include "ConsolePrompts.h"
#include "EventJournal.h"
#include "StationWatch.h"
#include "TerminationSignals.h"

#include "base/ServiceManager.h"
#include "link/StationState.h"
#include "session/TaskParameters.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <unistd.h>

HeadlessStation::HeadlessStation(
    StationState &state, int eventsDescriptor, OperatorPrompts &prompts, quint16 instrumentPort, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_settingsFile(prompts),
      m_session(state, m_log, *this, prompts, instrumentPort, this),
      m_storeFeed(m_session, m_settingsFile.workingDirectory())
{
    m_settings = m_settingsFile.load(SettingsBin{});
    m_state.chartBackColour = m_settings.chartBackColour;
    m_state.chartGridColour = m_settings.chartGridColour;
    m_state.chartLineColour = m_settings.chartLineColour;
    m_state.resultsFileName = m_settings.resultsFileName;
    m_watch = new StationWatch(
        m_session, QDir::currentPath(), [this] { return m_settings.objectName; }, eventsDescriptor, this);
    connect(&m_session, &InstrumentSession::objectNameCleared, this, [this] { m_settings.objectName.clear(); });
    journal(QStringLiteral("станция запущена в %1; прибор %2, подключение %3")
                .arg(QDir::toNativeSeparators(QDir::currentPath()),
                    m_settings.serverAddress.isEmpty() ? QStringLiteral("не задан") : m_settings.serverAddress,
                    m_settings.autoConnect ? QStringLiteral("автоматическое") : QStringLiteral("выключено")));
    m_session.loadResultsFile();
    m_storeFeed.resume();
    m_session.messages().flush();
    if (!m_state.resultsFileName.isEmpty())
        journal(QStringLiteral("файл результатов: %1, строк: %2").arg(m_state.resultsFileName).arg(m_log.lineCount()));

    // The task values the control frame carries, kept up to date as the window's
    // refresh keeps them: the end voltage's code follows the instrument's coefficients.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &HeadlessStation::refreshTaskValues);
    m_refresh.start();
    refreshTaskValues();
    listenToStore();
    m_watch->start();
}

void HeadlessStation::journal(const QString &text)
{
    m_watch->journal().record(text);
}

// The store's state when its kind changes (not at every count of what waits), and its events.
void HeadlessStation::listenToStore()
{
    StationStore &store = m_storeFeed.store();
    const auto show = [this](const StoreStatus &status) {
        const QString label = storeLabelText(status);
        journal(status.problem.isEmpty() ? QStringLiteral("хранилище: %1").arg(label)
                                         : QStringLiteral("хранилище: %1 (%2)").arg(label, status.problem));
    };
    const auto kindOf = [](StoreStatus status) {
        status.waiting = 0;
        return status;
    };
    show(store.status());
    connect(&store, &StationStore::statusChanged, this,
        [show, kindOf, shown = kindOf(store.status())](const StoreStatus &status) mutable {
            if (kindOf(status) == shown)
                return;
            shown = kindOf(status);
            show(status);
        });
    m_watch->followStore(store);
}

void HeadlessStation::refreshTaskValues()
{
    task::applyRange(m_state, m_settings.voltageRange);
    task::applyEndVoltage(m_state, m_settings.endVoltage);
    task::applyEndTime(m_state, m_settings.endTime, m_settings.endTimeUnit);
}

void HeadlessStation::saveSettings()
{
    m_settings.chartBackColour = m_state.chartBackColour;
    m_settings.chartGridColour = m_state.chartGridColour;
    m_settings.chartLineColour = m_state.chartLineColour;
    m_settings.resultsFileName = m_state.resultsFileName;
    if (m_settingsFile.save(m_settings))
        journal(QStringLiteral("настройки сохранены в Settings.bin"));
}

int runHeadlessStation()
{
    QTextStream err(stderr);
    ConsolePrompts prompts(err);
    StationState state;
    TerminationSignals termination;
    HeadlessStation station(state, STDOUT_FILENO, prompts);
    // Run as a service, the station is alive while its receive path runs: a station
    // that hangs there misses the watchdog and is restarted.
    const auto service = systemServiceManager();
    WatchdogPinger watchdog(*service);
    QObject::connect(&station.session().receivePoll(), &QTimer::timeout, &station, [&watchdog] { watchdog.beat(); });
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &station, [&](int number) {
        service->stopping();
        station.journal(QStringLiteral("сигнал %1: станция останавливается").arg(number));
        station.saveSettings();
        QCoreApplication::quit();
    });
    service->ready();
    return QCoreApplication::exec();
}
