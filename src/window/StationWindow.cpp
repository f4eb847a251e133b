#include "StationWindow.h"

#include "AlarmBanner.h"
#include "AlarmDisplay.h"
#include "AlarmSettingsGroup.h"
#include "AnalysisPage.h"
#include "ChartComparison.h"
#include "ChartPage.h"
#include "ChartPicture.h"
#include "ControlPage.h"
#include "Controls.h"
#include "DesktopNotifier.h"
#include "ResultsLogView.h"
#include "SelfDischargeChart.h"
#include "SettingsPage.h"
#include "StatusLine.h"
#include "report/AnalysisReportRows.h"
#include "report/pdf/ResultsReports.h"
#include "session/LocalAddressWatcher.h"
#include "station/EventJournal.h"
#include "station/JournalTexts.h"
#include "station/LiveAnalysis.h"
#include "station/StationWatch.h"
#include "station/StoreFeed.h"

#include "analysis/AnalysisTexts.h"
#include "analysis/FitCurve.h"
#include "base/OperatorPrompts.h"
#include "chart/ChartModel.h"
#include "link/StationState.h"
#include "panel/OperatorQuestions.h"
#include "results/ResultsDocument.h"

#include <QCloseEvent>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

StationWindow::StationWindow(StationState &state, OperatorPrompts &prompts, quint16 instrumentPort, QWidget *parent)
    : QWidget(parent), m_state(state), m_prompts(prompts)
{
    m_localAddress = new LocalAddressWatcher(this);
    buildPages();
    m_statusLine = std::make_unique<StatusLine>(this);
    m_resultsLog = new ResultsLogView(m_controlPage->resultsBox()); // the box holds the log and owns it
    m_station = new Station(m_state, *m_resultsLog, *this, prompts, instrumentPort, -1, this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("TimerRdr"));
    m_refreshTimer->setInterval(RefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &StationWindow::refreshPanel);
    m_refreshTimer->start();
    wirePages();
    wireSession();
    wireWatch();
    m_localAddress->start();
    m_station->start();
}

StationWindow::~StationWindow()
{
    // The station before the controls its session reports to.
    delete m_station;
    m_station = nullptr;
}

InstrumentSession &StationWindow::session()
{
    return m_station->session();
}

StoreFeed &StationWindow::storeFeed()
{
    return m_station->storeFeed();
}

StationWatch &StationWindow::watch() const
{
    return m_station->watch();
}

QString StationWindow::workingDirectory() const
{
    return QDir::toNativeSeparators(m_station->directory());
}

void StationWindow::buildPages()
{
    setObjectName(QStringLiteral("MF"));
    setWindowTitle(tr("РЕГИСТРАТОР САМОРАЗРЯДА"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
        Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFixedSize(ClientWidth, ClientHeight);
    // Before the pages: their labels take their widths from the font they are made in.
    setFont(controls::windowFont());

    m_pages = controls::named(new QTabWidget(this), "PageControl", QRect(0, 2, 617, 539));
    m_pages->setDocumentMode(true);
    m_controlPage = new ControlPage(m_pages);
    m_chartPage = new ChartPage(m_pages);
    m_settingsPage = new SettingsPage(m_pages);
    m_analysisPage = new AnalysisPage(m_pages);
    // The alarms' conditions below the analysis: the verdict's БРАК is one of them.
    m_alarmSettings = new AlarmSettingsGroup(m_analysisPage);
    m_alarmSettings->setGeometry(4, 372, 599, 134);
    m_pages->addTab(m_controlPage, tr("Управление"));
    m_pages->addTab(m_chartPage, tr("График U"));
    m_pages->addTab(m_settingsPage, tr("Настройки"));
    m_pages->addTab(m_analysisPage, tr("Анализ"));
    m_pages->setCurrentIndex(1);
}

void StationWindow::wirePages()
{
    // Every page starts and stops a test alike.
    connect(m_controlPage, &ControlPage::startRequested, this, &StationWindow::startTest);
    connect(m_controlPage, &ControlPage::stopRequested, this, &StationWindow::stopTest);
    connect(m_chartPage, &ChartPage::startRequested, this, &StationWindow::startTest);
    connect(m_chartPage, &ChartPage::stopRequested, this, &StationWindow::stopTest);
    connect(m_settingsPage, &SettingsPage::startRequested, this, &StationWindow::startTest);
    connect(m_settingsPage, &SettingsPage::stopRequested, this, &StationWindow::stopTest);
    connect(m_controlPage, &ControlPage::chooseResultsFileRequested, this, [this] { session().chooseResultsFile(); });
    connect(m_chartPage, &ChartPage::pointsClicked, this, &StationWindow::rebuildChart);
    connect(m_chartPage, &ChartPage::savePictureRequested, this, &StationWindow::saveChartPicture);
    connect(m_chartPage, &ChartPage::colourClicked, this, &StationWindow::chooseColour);
    auto *comparison = new ChartComparison(m_chartPage->chart(), m_prompts, this);
    connect(m_chartPage, &ChartPage::compareRequested, comparison, &ChartComparison::chooseFiles);
    connect(comparison, &ChartComparison::readingChanged, m_chartPage, &ChartPage::setComparisonBusy);
    connect(m_settingsPage, &SettingsPage::connectRequested, this, [this] { session().connectNow(); });
    connect(m_settingsPage, &SettingsPage::disconnectRequested, this, [this] { session().disconnectNow(); });
    connect(m_settingsPage, &SettingsPage::requestRaised, this, &StationWindow::raiseRequest);
}

void StationWindow::wireSession()
{
    connect(&session(), &InstrumentSession::telemetryDecoded, this, &StationWindow::showTelemetry);
    connect(&session(), &InstrumentSession::measurementLogged, this, &StationWindow::rebuildChart);
    // Once heard, the coefficient fields hold the instrument's own coefficients, not
    // a default that "Задать" would send.
    connect(&session(), &InstrumentSession::linkChanged, this, [this](bool alive) {
        if (alive)
            m_fillCoefficients = true;
    });
    connect(&storeFeed().store(), &StationStore::statusChanged, this, &StationWindow::showStoreState);
    showStoreState(storeFeed().store().status());
}

void StationWindow::wireWatch()
{
    EventJournal &journal = watch().journal();

    LiveAnalysis &analysis = watch().analysis();
    const auto showFigures = [this](const AnalysisFigures &figures) {
        m_analysisPage->showFigures(figures);
        m_statusLine->showRate(
            statusLineRateText(figures), figures.verdictFinal ? verdictColour(figures.verdict) : Rgb{0, 0, 0});
        SelfDischargeChart &chart = m_chartPage->chart();
        chart.setFitCurve(watch().analysis().settings().showFitOnChart
                ? sampleFitCurve(figures, chart.timeAxisEndDays())
                : FitCurve{});
    };
    m_analysisPage->showSettings(analysis.settings());
    showFigures(analysis.figures());
    connect(&analysis, &LiveAnalysis::figuresChanged, this, showFigures);
    connect(m_analysisPage, &AnalysisPage::settingsChanged, &watch(), &StationWatch::setAnalysisSettings);
    connect(m_resultsLog, &ResultsLogView::editedByOperator, &analysis, &LiveAnalysis::logEdited);

    DeferredMessages &messages = session().messages();
    connect(&watch(), &StationWatch::settingsNotSaved, &messages, &DeferredMessages::showMessage);
    connect(&journal, &EventJournal::problem, &messages,
        [&messages](const QString &, const QString &shown) { messages.showMessage(QStringLiteral("  ") + shown); });

    m_alarmDisplay = new AlarmDisplay(watch().alarms(), *m_pages, *m_alarmSettings, this);
    connect(&m_alarmDisplay->notifier(), &DesktopNotifier::unavailable, &journal,
        [&journal] { journal.record(journaltext::notificationsUnavailable()); });

    m_reports = new ResultsReports(
        messages,
        [this] {
            return ResultsReports::Source{m_resultsLog->lines(), session().lastResultsFileName(),
                analysisReportRows(watch().analysis().figures(), watch().analysis().settings().limits)};
        },
        this);
    connect(m_controlPage, &ControlPage::exportRequested, m_reports, &ResultsReports::exportResults);
    connect(m_controlPage, &ControlPage::reportRequested, m_reports, &ResultsReports::saveReport);
    connect(
        m_reports, &ResultsReports::busyChanged, this, [this](bool busy) { m_controlPage->setReportsEnabled(!busy); });
    connect(m_reports, &ResultsReports::finished, &journal,
        [&journal](const QString &path, bool written) { journal.record(journaltext::fileWritten(path, written)); });
    connect(
        m_reports, &ResultsReports::confirmed, this, [this](const QString &text) { m_statusLine->showMessage(text); });

    connect(m_settingsPage, &SettingsPage::passwordEntered, this, [this] {
        const QString typed = m_settingsPage->password();
        if (!typed.isEmpty() && typed != m_passwordJudged)
            m_passwordToJudge = typed;
    });
}

void StationWindow::centreOnScreen()
{
    if (QScreen *screen = this->screen()) {
        QRect bounds(QPoint(), size());
        bounds.moveCenter(screen->availableGeometry().center());
        move(bounds.topLeft());
    }
}

// --- What the station reads from the window -----------------------------------------

QString StationWindow::instrumentAddress() const
{
    return m_settingsPage->instrumentAddress();
}

bool StationWindow::autoConnect() const
{
    return m_settingsPage->autoConnect();
}

bool StationWindow::manualModeSelected() const
{
    return m_settingsPage->manualModeSelected();
}

QString StationWindow::testObjectName() const
{
    return m_controlPage->testObjectName();
}

void StationWindow::clearTestObjectName()
{
    m_controlPage->clearTestObjectName();
}

void StationWindow::resultsLoaded()
{
    rebuildChart();
}

task::OperatorTask StationWindow::task() const
{
    return {m_controlPage->voltageRange(), m_controlPage->endVoltage(), m_controlPage->endTime(),
        m_controlPage->endTimeUnit(), m_settingsPage->coefficientTexts()};
}

// --- Test and chart -------------------------------------------------------------------

void StationWindow::startTest()
{
    if (const std::optional<QString> warning = question::startAtOrAboveEndVoltage(m_state, m_controlPage->endVoltage()))
        if (!m_prompts.ask(*warning))
            return;
    session().startTest(m_controlPage->testFields());
}

void StationWindow::stopTest()
{
    if (!m_prompts.ask(
            question::stopTest(m_state, m_controlPage->testObjectName(), session().resultsFile().saveFailing())))
        return;
    session().stopTest();
}

void StationWindow::raiseRequest(Request request)
{
    const Request coefficients[] = {
        Request::CoefficientNoDivider, Request::CoefficientDiv5, Request::CoefficientDiv25, Request::CoefficientDiv125};
    for (int divider = 0; divider < 4; ++divider) {
        if (request != coefficients[divider])
            continue;
        const QString typed = m_settingsPage->coefficientTexts()[std::size_t(divider)];
        if (const std::optional<QString> asked = question::coefficientChange(m_state, divider, typed))
            if (!m_prompts.ask(*asked))
                return;
    }
    session().raise(request);
}

void StationWindow::chooseColour(chart::ColourPanel panel)
{
    if (!chart::chooseChartColour(m_state, panel, m_prompts))
        return;
    refreshPanel(); // the colour shows before the handler returns
    saveSettings();
}

void StationWindow::saveChartPicture()
{
    // The Object and the start from the log's header, the station's name from Station.ini.
    const QStringList &lines = m_resultsLog->lines();
    const ResultsDocument header = readResultsDocument(lines.mid(0, 4));
    chartpicture::Caption caption;
    caption.objectName = header.objectName.trimmed();
    if (header.started)
        caption.started = header.started->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    caption.station = m_station->store().settings().station.name;
    chartpicture::saveChartPicture(m_chartPage->chart(), caption, m_prompts);
}

void StationWindow::rebuildChart()
{
    m_chartPage->chart().showLog(m_resultsLog->lines(), !m_state.resultsFileName.isEmpty());
}

// --- Settings ---------------------------------------------------------------------------

SettingsBin StationWindow::fieldSettings() const
{
    SettingsBin values;
    values.serverAddress = m_settingsPage->instrumentAddress();
    values.autoConnect = m_settingsPage->autoConnect();
    values.voltageRange = m_controlPage->voltageRange();
    values.endVoltage = m_controlPage->endVoltage();
    values.endTime = m_controlPage->endTime();
    values.endTimeUnit = m_controlPage->endTimeUnit();
    values.chartPoints = m_chartPage->pointsShown();
    values.page = m_pages->currentIndex();
    const std::array<QString, 4> coefficients = m_settingsPage->coefficientTexts();
    values.coefficientNoDivider = coefficients[0];
    values.coefficientDiv5 = coefficients[1];
    values.coefficientDiv25 = coefficients[2];
    values.coefficientDiv125 = coefficients[3];
    values.objectName = m_controlPage->testObjectName();
    return values;
}

void StationWindow::showSettings(const SettingsBin &values)
{
    // Text set here bypasses both the key filter and the typing limits.
    m_settingsPage->setInstrumentAddress(values.serverAddress);
    m_settingsPage->setAutoConnect(values.autoConnect);
    m_controlPage->setVoltageRange(values.voltageRange);
    m_controlPage->setEndVoltage(values.endVoltage);
    m_controlPage->setEndTime(values.endTime);
    m_controlPage->setEndTimeUnit(values.endTimeUnit);
    m_chartPage->setPointsShown(values.chartPoints);
    if (values.page >= 0 && values.page < m_pages->count())
        m_pages->setCurrentIndex(values.page); // a page control always shows one page
    m_settingsPage->setCoefficientTexts(
        {values.coefficientNoDivider, values.coefficientDiv5, values.coefficientDiv25, values.coefficientDiv125});
    m_controlPage->setTestObjectName(values.objectName);
}

void StationWindow::firstStart()
{
    m_statusLine->showMessage(tr("Первый запуск: файла настроек Settings.bin нет, взяты значения по умолчанию"));
}

void StationWindow::settingsLoaded()
{
    m_accessCode = AccessCode::load(workingDirectory() + QDir::separator() + QLatin1String(AccessCode::FileName));
}

SettingsBin StationWindow::currentSettings() const
{
    return m_station->currentSettings();
}

void StationWindow::applySettings(const SettingsBin &values)
{
    m_station->applySettings(values);
}

void StationWindow::saveSettings()
{
    m_station->saveSettings();
}

void StationWindow::closeUnasked()
{
    m_closeUnasked = true;
    close();
}

void StationWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closeUnasked && m_state.testActive &&
        !m_prompts.ask(question::closeWhileTestRuns(m_controlPage->testObjectName()))) {
        event->ignore();
        return;
    }
    m_station->close();
    event->accept();
}

// --- Panel --------------------------------------------------------------------------------

void StationWindow::refreshPanel()
{
    const PanelView view = ::refreshPanel(
        m_state, panelInputs(), [this](const QString &typed) { return m_accessCode.matches(typed); },
        m_controlPage->resultsFileWidth());
    showPanel(view);
    journalOperator(view);
    QString problem = m_controlPage->focusedFieldProblem();
    if (problem.isEmpty())
        problem = m_settingsPage->focusedFieldProblem();
    m_statusLine->showFieldProblem(problem);
    const ResultsFile &results = session().resultsFile();
    if (results.saveFailing())
        showSaveFailing(m_state.resultsFileName, results.failureReason());
    else
        m_alarmDisplay->banner().setNotice(std::nullopt);
}

// Before the alarm (minutes later), the banner says at once that the measurements
// wait in the instrument, and how many.
void StationWindow::showSaveFailing(const QString &path, const QString &reason)
{
    m_alarmDisplay->banner().setNotice(
        BannerNotice{tr("Результаты не сохраняются, в приборе ждут: %1").arg(m_state.eepromRecordCount),
            tr("Файл: %1\nПричина: %2\nДругой файл можно выбрать кнопкой «Файл...» на странице «Управление».")
                .arg(QDir::toNativeSeparators(path), reason)});
}

// Manual mode entered and left, and an access code typed that is not the code.
void StationWindow::journalOperator(const PanelView &view)
{
    EventJournal &journal = watch().journal();
    if (const bool manual = view.settingsPage.access.manualMode; manual != m_manualMode) {
        m_manualMode = manual;
        journal.record(journaltext::manualMode(manual));
    }
    if (!m_passwordToJudge)
        return;
    if (m_settingsPage->password() != *m_passwordToJudge) {
        m_passwordToJudge.reset(); // typed on; judged when finished again
        return;
    }
    // The code's answer comes from a worker; never the typed text in the journal.
    if (const std::optional<bool> matches = m_accessCode.check(*m_passwordToJudge)) {
        if (!*matches) {
            journal.record(journaltext::accessCodeRefused());
            m_settingsPage->showWrongAccessCode();
        }
        m_passwordJudged = *m_passwordToJudge; // the same text again says nothing new
        m_passwordToJudge.reset();
    }
}

PanelInputs StationWindow::panelInputs() const
{
    PanelInputs in;
    in.instrumentAddress = m_settingsPage->instrumentAddress();
    in.pcAddress = m_localAddress->address();
    in.autoConnect = m_settingsPage->autoConnect();
    in.password = m_settingsPage->password();
    in.manualSelected = m_settingsPage->manualModeSelected();
    in.modeLabel = m_statusLine->mode();
    in.coefficientTexts = m_settingsPage->coefficientTexts();
    in.rangeIndex = m_controlPage->voltageRange();
    in.endVoltageText = m_controlPage->endVoltage();
    in.endTimeText = m_controlPage->endTime();
    in.endTimeUnitIndex = m_controlPage->endTimeUnit();
    in.objectName = m_controlPage->testObjectName();
    in.chartPoints = m_chartPage->pointsShown();
    in.reconnecting = m_station->session().reconnecting();
    in.resultsSaveFailing = m_station->session().resultsFile().saveFailing();
    return in;
}

void StationWindow::showPanel(const PanelView &view)
{
    // Every part of the view goes to the one place that shows it, and each place
    // takes its part apart member by member: a member without a control stops the build.
    const auto &[caption, statusLine, startStop, controlPage, chartPage, settingsPage] = view;
    if (windowTitle() != caption)
        setWindowTitle(caption);
    m_statusLine->showPanel(statusLine);
    m_controlPage->showPanel(controlPage, startStop);
    m_chartPage->showPanel(chartPage, startStop);
    m_settingsPage->showPanel(settingsPage, startStop);
}

void StationWindow::showStoreState(const StoreStatus &status)
{
    const bool problem = !status.problem.isEmpty() || status.archive == StoreStatus::Archive::Failing ||
        status.database == StoreStatus::Database::Unreachable;
    m_settingsPage->showStoreState(storeLabelText(status), storeLabelTooltip(status), problem);
}

// The decoder's figures arrive with every frame, between passes of the refresh.
void StationWindow::showTelemetry(bool live)
{
    if (live && std::exchange(m_fillCoefficients, false) && !m_settingsPage->manualModeSelected())
        m_settingsPage->setCoefficientTexts(coefficientFieldTexts(m_state));
    m_settingsPage->showDeviceClock(deviceClockText(m_state));
    if (live)
        m_settingsPage->showOperatingHours(operatingHoursText(m_state));
}
