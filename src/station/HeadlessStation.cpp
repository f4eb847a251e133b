#include "HeadlessStation.h"

#include "ConsolePrompts.h"
#include "JournalTexts.h"
#include "StationWatch.h"
#include "TerminationSignals.h"

#include "base/ServiceManager.h"
#include "link/StationState.h"
#include "store/StationStore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

HeadlessStation::HeadlessStation(
    StationState &state, int eventsDescriptor, OperatorPrompts &prompts, quint16 instrumentPort, QObject *parent)
    : QObject(parent), m_station(state, m_log, *this, prompts, instrumentPort, eventsDescriptor)
{
    m_station.start();
}

// The task Settings.bin holds, as the window's fields would after loading it.
task::OperatorTask HeadlessStation::task() const
{
    return {m_settings.voltageRange, m_settings.endVoltage, m_settings.endTime, m_settings.endTimeUnit,
        {m_settings.coefficientNoDivider, m_settings.coefficientDiv5, m_settings.coefficientDiv25,
            m_settings.coefficientDiv125}};
}

// The store's state when its kind changes (not at every count of what waits).
void HeadlessStation::resultsLoaded()
{
    StationStore &store = m_station.store();
    const auto kindOf = [](StoreStatus status) {
        status.waiting = 0;
        return status;
    };
    journal(journaltext::storeState(store.status()));
    connect(&store, &StationStore::statusChanged, this,
        [this, kindOf, shown = kindOf(store.status())](const StoreStatus &status) mutable {
            if (kindOf(status) == shown)
                return;
            shown = kindOf(status);
            journal(journaltext::storeState(status));
        });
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
        station.journal(journaltext::stopping(number));
        station.close();
        QCoreApplication::quit();
    });
    service->ready();
    return QCoreApplication::exec();
}
