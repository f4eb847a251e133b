#include "LiveAnalysis.h"

#include "session/InstrumentSession.h"

#include "link/Conversions.h"
#include "results/ResultsLog.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>
#include <vector>

LiveAnalysis::LiveAnalysis(
    const ResultsLog &log, const AnalysisSettings &settings, QObject *parent, const QLocale &locale)
    : QObject(parent), m_log(log), m_locale(locale), m_settings(settings), m_series(settings.window)
{
    m_fitDelay.setSingleShot(true);
    connect(&m_fitDelay, &QTimer::timeout, this, &LiveAnalysis::startFit);
    m_editSettle.setSingleShot(true);
    m_editSettle.setInterval(EditSettleMs);
    connect(&m_editSettle, &QTimer::timeout, this, &LiveAnalysis::reread);
    connect(&m_fit, &QFutureWatcher<AnalysisResult>::finished, this, &LiveAnalysis::fitFinished);
    publish();
}

void LiveAnalysis::follow(InstrumentSession &session)
{
    connect(
        &session, &InstrumentSession::measurementLogged, this, [this, &session](const LoggedMeasurement &measurement) {
            // The decoder's voltage at full precision, its step one ADC code by the divider
            // it was read with; what the line records comes back when the log is read again.
            measurementTaken(Measurement{double(measurement.days), measurement.volts}, measurement.recorded,
                double(codeToVolts(session.state(), 1)));
        });
    const auto newTest = [this] {
        m_logged.clear();
        m_taken.clear();
        m_takenResolution = 0.0;
        m_endedByInstrument = false;
        m_stoppedByOperator = false;
        reread();
    };
    connect(&session, &InstrumentSession::logReplaced, this, newTest);
    connect(&session, &InstrumentSession::testStarted, this, newTest);
    connect(&session, &InstrumentSession::testStopped, this, [this] {
        m_stoppedByOperator = true;
        reread();
    });
    connect(&session, &InstrumentSession::testRunningChanged, this, [this](bool running) {
        if (running)
            testEndedByInstrument(false);
        else if (!m_stoppedByOperator && !m_series.sorted().isEmpty())
            testEndedByInstrument(true);
    });
}

void LiveAnalysis::reread()
{
    m_editSettle.stop();
    const ResultsDocument document = readResultsDocument(m_log.lines(), m_locale);
    TestContext context = testContext(document);
    QList<Measurement> measurements = document.measurements;

    // The values taken this test come back at the precision they were taken with.
    m_fileValues = false;
    if (!m_taken.isEmpty()) {
        std::vector<qsizetype> order(std::size_t(m_logged.size()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::stable_sort(order.begin(), order.end(),
            [this](qsizetype a, qsizetype b) { return m_logged[a].days < m_logged[b].days; });
        for (Measurement &m : measurements) {
            auto at = std::lower_bound(order.begin(), order.end(), m.days,
                [this](qsizetype i, double days) { return m_logged[i].days < days; });
            for (; at != order.end() && m_logged[*at].days == m.days; ++at) {
                if (m_logged[*at] == m)
                    break;
            }
            if (at != order.end() && m_logged[*at] == m)
                m = m_taken[*at];
            else
                m_fileValues = true;
        }
    } else {
        m_fileValues = !measurements.isEmpty();
    }
    context.endedByInstrument = m_endedByInstrument;
    context.resolutionVolts = resolution();
    m_context = context;

    // STOP's line, a header or a comment edited: the same measurements keep their result.
    QList<Measurement> usable;
    BadValues bad;
    usable.reserve(measurements.size());
    for (const Measurement &m : measurements) {
        if (const std::optional<BadValueReason> reason = badValueReason(m))
            bad.note(m, *reason);
        else
            usable.append(m);
    }
    std::stable_sort(
        usable.begin(), usable.end(), [](const Measurement &a, const Measurement &b) { return a.days < b.days; });
    if (usable != m_series.sorted() || !(bad == m_series.badValues())) {
        m_series.setMeasurements(std::move(measurements));
        seriesChanged();
        return;
    }
    publish();
    // The same measurements, but values now of another resolution: the checks again.
    if (m_result.computed && !(m_result.history.rules() == verdictRules(m_settings, resolution())))
        scheduleFit();
}

void LiveAnalysis::logEdited()
{
    m_editSettle.start();
}

void LiveAnalysis::measurementTaken(
    const Measurement &measurement, const std::optional<Measurement> &logged, double resolutionVolts)
{
    m_logged.append(logged.value_or(measurement));
    m_taken.append(measurement);
    if (resolutionVolts > 0.0)
        m_takenResolution = std::max(m_takenResolution, resolutionVolts);
    m_context.resolutionVolts = resolution();
    if (!m_series.sorted().isEmpty() && measurement.days < m_series.sorted().constLast().days)
        m_historyUsable = false;
    if (!m_series.append(measurement)) {
        publish(); // counted among the bad values
        return;
    }
    seriesChanged();
}

void LiveAnalysis::measurementLogged(const Measurement &recorded)
{
    m_fileValues = true;
    m_context.resolutionVolts = resolution();
    if (!m_series.sorted().isEmpty() && recorded.days < m_series.sorted().constLast().days)
        m_historyUsable = false;
    if (!m_series.append(recorded)) {
        publish();
        return;
    }
    seriesChanged();
}

void LiveAnalysis::testEndedByInstrument(bool ended)
{
    if (ended == m_endedByInstrument)
        return;
    m_endedByInstrument = ended;
    m_context.endedByInstrument = ended;
    publish();
}

void LiveAnalysis::setSettings(const AnalysisSettings &settings)
{
    if (settings == m_settings)
        return;
    const bool rulesChanged = !(verdictRules(settings, resolution()) == verdictRules(m_settings, resolution()));
    m_settings = settings;
    m_series.setWindow(settings.window);
    publish();
    if (rulesChanged)
        scheduleFit();
}

double LiveAnalysis::resolution() const
{
    const double file = TestContext::FileResolutionVolts;
    if (m_taken.isEmpty() || !(m_takenResolution > 0.0))
        return file;
    return m_fileValues ? std::max(file, m_takenResolution) : m_takenResolution;
}

void LiveAnalysis::seriesChanged()
{
    publish();
    scheduleFit();
}

void LiveAnalysis::publish()
{
    // A result of a log since replaced belongs to another test.
    const bool current = m_result.computed && m_resultGeneration == m_series.generation();
    m_figures = computeFigures(m_series, current ? m_result : AnalysisResult{}, m_context, m_settings);
    emit figuresChanged(m_figures);
    // Until the first result for this test, or one for the rules now set, the verdict
    // is not known: nothing to announce.
    if (!m_figures.computed && m_figures.measurements > 0)
        return;
    if (current && !(m_result.history.rules() == verdictRules(m_settings, m_context.resolutionVolts)))
        return;
    const Announced now{m_figures.verdict, m_figures.verdictFinal, m_figures.verdictState.revision};
    if (now != m_announced) {
        m_announced = now;
        emit verdictChanged(m_figures);
    }
}

void LiveAnalysis::scheduleFit()
{
    m_fitWanted = true;
    if (m_fit.isRunning() || m_fitDelay.isActive())
        return; // the fit that ends next looks again
    const qint64 since = m_sinceFitStarted.isValid() ? m_sinceFitStarted.elapsed() : FitIntervalMs;
    if (since >= FitIntervalMs)
        startFit();
    else
        m_fitDelay.start(int(FitIntervalMs - since));
}

void LiveAnalysis::startFit()
{
    if (!m_fitWanted || m_fit.isRunning())
        return;
    m_fitWanted = false;
    m_runningGeneration = m_series.generation();
    m_sinceFitStarted.start();
    // The copy shares the list; the next measurement appended detaches it, once.
    const QList<Measurement> points = m_series.sorted();
    const VerdictRules rules = verdictRules(m_settings, resolution());
    VerdictHistory history;
    if (m_historyUsable && m_result.computed && m_resultGeneration == m_runningGeneration)
        history = m_result.history;
    m_historyUsable = true;
    m_fit.setFuture(
        QtConcurrent::run([points, rules, history] { return analyseMeasurements(points, rules, history); }));
}

void LiveAnalysis::fitFinished()
{
    if (m_runningGeneration == m_series.generation()) {
        m_result = m_fit.result();
        m_resultGeneration = m_runningGeneration;
        publish();
    }
    if (m_fitWanted) {
        m_fitWanted = false;
        scheduleFit();
    }
}
