#include "LiveAnalysis.h"

#include "session/InstrumentSession.h"

#include "results/ResultsLog.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

LiveAnalysis::LiveAnalysis(
    const ResultsLog &log, const AnalysisSettings &settings, QObject *parent, const QLocale &locale)
    : QObject(parent), m_log(log), m_locale(locale), m_settings(settings), m_series(settings.window)
{
    m_fitDelay.setSingleShot(true);
    connect(&m_fitDelay, &QTimer::timeout, this, &LiveAnalysis::startFit);
    m_editSettle.setSingleShot(true);
    m_editSettle.setInterval(EditSettleMs);
    connect(&m_editSettle, &QTimer::timeout, this, &LiveAnalysis::reread);
    connect(&m_fit, &QFutureWatcher<ExponentialFit>::finished, this, &LiveAnalysis::fitFinished);
    publish();
}

void LiveAnalysis::follow(InstrumentSession &session)
{
    connect(&session, &InstrumentSession::measurementLogged, this, [this](const LoggedMeasurement &measurement) {
        // What the line records, not the decoder's further digits: the figures are the
        // ones the results file gives when it is read again.
        if (measurement.recorded)
            measurementLogged(*measurement.recorded);
    });
    connect(&session, &InstrumentSession::logReplaced, this, &LiveAnalysis::reread);
    connect(&session, &InstrumentSession::testStarted, this, &LiveAnalysis::reread);
    connect(&session, &InstrumentSession::testStopped, this, &LiveAnalysis::reread);
}

void LiveAnalysis::reread()
{
    m_editSettle.stop();
    ResultsDocument document = readResultsDocument(m_log.lines(), m_locale);
    m_context = testContext(document);
    QList<Measurement> measurements = std::move(document.measurements);
    std::stable_sort(measurements.begin(), measurements.end(),
        [](const Measurement &a, const Measurement &b) { return a.days < b.days; });
    // STOP's line, a header or a comment edited: the same measurements keep their fit.
    if (measurements != m_series.sorted()) {
        m_series.setMeasurements(std::move(measurements));
        seriesChanged();
        return;
    }
    publish();
}

void LiveAnalysis::logEdited()
{
    m_editSettle.start();
}

void LiveAnalysis::measurementLogged(const Measurement &recorded)
{
    if (m_series.append(recorded))
        seriesChanged();
}

void LiveAnalysis::setSettings(const AnalysisSettings &settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_series.setWindow(settings.window);
    publish();
}

void LiveAnalysis::seriesChanged()
{
    publish();
    scheduleFit();
}

void LiveAnalysis::publish()
{
    // A fit of a log since replaced belongs to another test.
    const ExponentialFit fit = m_lastFitGeneration == m_series.generation() ? m_lastFit : ExponentialFit{};
    m_figures = computeFigures(m_series, fit, m_context, m_settings.limits);
    emit figuresChanged(m_figures);
    if (m_figures.verdict != m_announcedVerdict) {
        m_announcedVerdict = m_figures.verdict;
        emit verdictChanged(m_announcedVerdict);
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
    m_fit.setFuture(QtConcurrent::run([points] { return fitExponentialBounded(points); }));
}

void LiveAnalysis::fitFinished()
{
    if (m_runningGeneration == m_series.generation()) {
        m_lastFit = m_fit.result();
        m_lastFitGeneration = m_runningGeneration;
        publish();
    }
    if (m_fitWanted) {
        m_fitWanted = false;
        scheduleFit();
    }
}
