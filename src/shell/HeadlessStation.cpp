#include "HeadlessStation.h"

#include "ClientSocket.h"
#include "ConsolePrompts.h"
#include "TerminationSignals.h"

#include "link/StationState.h"
#include "panel/TaskParameters.h"

#include <QCoreApplication>
#include <QDateTime>

HeadlessStation::HeadlessStation(
    StationState &state, QTextStream &events, OperatorPrompts &prompts, quint16 instrumentPort, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_events(events),
      m_settingsFile(prompts),
      m_session(state, m_log, *this, prompts, instrumentPort, this),
      m_storeFeed(m_session, m_settingsFile.workingDirectory())
{
    m_settings = m_settingsFile.load(StationSettings{});
    m_state.chartBackColour = m_settings.chartBackColor;
    m_state.chartGridColour = m_settings.chartGridColor;
    m_state.chartLineColour = m_settings.chartLineColor;
    m_state.resultsFileName = m_settings.resultsFileName;
    listen();
    m_session.loadResultsFile();
    m_storeFeed.resume();
    m_session.messages().flush();

    // The task values the control frame carries, kept up to date as the window's
    // refresh keeps them: the end voltage's code follows the instrument's coefficients.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &HeadlessStation::refreshTaskValues);
    m_refresh.start();
    refreshTaskValues();

    event(QStringLiteral("станция запущена в %1; прибор %2, подключение %3")
              .arg(m_settingsFile.workingDirectory(),
                  m_settings.serverAddress.isEmpty() ? QStringLiteral("не задан") : m_settings.serverAddress,
                  m_settings.autoConnect ? QStringLiteral("автоматическое") : QStringLiteral("выключено")));
    if (!m_state.resultsFileName.isEmpty())
        event(QStringLiteral("файл результатов: %1, строк: %2").arg(m_state.resultsFileName).arg(m_log.lineCount()));
    listenToStore();
}

void HeadlessStation::event(const QString &text)
{
    m_events << QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) << u' ' << text << Qt::endl;
}

void HeadlessStation::listen()
{
    ClientSocket &socket = m_session.socket();
    connect(&socket, &ClientSocket::opened, this,
        [this, &socket] { event(QStringLiteral("соединение открыто: %1").arg(socket.address())); });
    connect(&socket, &ClientSocket::closed, this, [this] { event(QStringLiteral("соединение закрыто")); });
    connect(&m_session, &InstrumentSession::linkChanged, this, [this](bool alive) {
        event(alive ? QStringLiteral("связь с прибором есть") : QStringLiteral("связь с прибором потеряна"));
    });
    connect(&m_session, &InstrumentSession::testRunningChanged, this, [this](bool running) {
        event(running ? QStringLiteral("тест идёт") : QStringLiteral("тест окончен в приборе"));
    });
    connect(&m_session, &InstrumentSession::measurementLogged, this,
        [this](const QString &line) { event(QStringLiteral("измерение записано: %1").arg(line)); });
    connect(&m_session, &InstrumentSession::measurementNotSaved, this,
        [this] { event(QStringLiteral("файл результатов не удалось сохранить; измерение осталось в приборе")); });
    connect(&m_session, &InstrumentSession::resultsFileClosed, this,
        [this] { event(QStringLiteral("тест завершён: файл результатов закрыт")); });
    connect(&m_session, &InstrumentSession::objectNameCleared, this, [this] { m_settings.objectName.clear(); });
}

// The store's state when its kind changes (not at every count of what waits), and its events.
void HeadlessStation::listenToStore()
{
    StationStore &store = m_storeFeed.store();
    const auto show = [this](const StoreStatus &status) {
        const QString label = storeLabelText(status);
        event(status.problem.isEmpty() ? QStringLiteral("хранилище: %1").arg(label)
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
    connect(&store, &StationStore::eventOccurred, this,
        [this](const QString &text) { event(QStringLiteral("хранилище: %1").arg(text)); });
}

void HeadlessStation::refreshTaskValues()
{
    task::applyRange(m_state, m_settings.voltageRange);
    task::applyEndVoltage(m_state, m_settings.endVoltage);
    task::applyEndTime(m_state, m_settings.endTime, m_settings.endTimeUnit);
}

void HeadlessStation::saveSettings()
{
    m_settings.chartBackColor = m_state.chartBackColour;
    m_settings.chartGridColor = m_state.chartGridColour;
    m_settings.chartLineColor = m_state.chartLineColour;
    m_settings.resultsFileName = m_state.resultsFileName;
    m_settingsFile.save(m_settings);
}

int runHeadlessStation()
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ConsolePrompts prompts(err);
    StationState state;
    TerminationSignals termination;
    HeadlessStation station(state, out, prompts);
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &station, [&](int number) {
        station.event(QStringLiteral("сигнал %1: станция останавливается").arg(number));
        station.saveSettings();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
