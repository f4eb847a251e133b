#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/ExponentialFit.h"
#include "analysis/SelfDischargeFigures.h"
#include "analysis/SelfDischargeSeries.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QLocale>
#include <QObject>
#include <QTimer>

class InstrumentSession;
class ResultsLog;

// The self-discharge figures of the test in the results log, kept up to date while
// the session works: the log loaded, replaced (START, a chosen file), edited by the
// operator, a measurement logged, STOP's interruption line. A logged measurement costs
// O(1); the exponential fit runs on a worker thread, at most once a second and only
// when the measurements changed, and a fit of a log since replaced is dropped.
class LiveAnalysis : public QObject {
    Q_OBJECT

public:
    static constexpr int FitIntervalMs = 1000;
    // An operator typing in the log is read once the typing pauses.
    static constexpr int EditSettleMs = 400;

    // `locale`: how the log writes its dates; its numbers read alike in any locale.
    explicit LiveAnalysis(const ResultsLog &log, const AnalysisSettings &settings = {}, QObject *parent = nullptr,
        const QLocale &locale = QLocale());

    // Listens to the session's changes of the log.
    void follow(InstrumentSession &session);

    // The whole log read again, at once.
    void reread();
    // The operator changed the log's text: read again after the typing settles.
    void logEdited();
    // One measurement appended to the log, as its line records it.
    void measurementLogged(const Measurement &recorded);

    // Window and limits; the figures follow at once.
    void setSettings(const AnalysisSettings &settings);
    const AnalysisSettings &settings() const { return m_settings; }

    const AnalysisFigures &figures() const { return m_figures; }
    bool fitRunning() const { return m_fit.isRunning(); }

signals:
    void figuresChanged(const AnalysisFigures &figures);
    // Only when the verdict differs from the last one announced.
    void verdictChanged(Verdict verdict);

private:
    void seriesChanged();
    void publish();
    void scheduleFit();
    void startFit();
    void fitFinished();

    const ResultsLog &m_log;
    QLocale m_locale;
    AnalysisSettings m_settings;
    SelfDischargeSeries m_series;
    TestContext m_context;
    ExponentialFit m_lastFit;
    quint64 m_lastFitGeneration = 0;
    AnalysisFigures m_figures;
    Verdict m_announcedVerdict = Verdict::NoData;

    QFutureWatcher<ExponentialFit> m_fit;
    quint64 m_runningGeneration = 0;
    bool m_fitWanted = false; // the measurements changed since the last fit began
    QTimer m_fitDelay; // keeps fits at least FitIntervalMs apart
    QElapsedTimer m_sinceFitStarted;
    QTimer m_editSettle;
};
