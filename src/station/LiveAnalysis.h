#pragma once

#include "analysis/AnalysisSettings.h"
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
// operator, a measurement taken, STOP's interruption line. A measurement costs O(1);
// the fit, the verdict's checks and the holes are computed on a worker thread, at most
// once a second and only when the measurements changed, and a result for a log since
// replaced is dropped. The checks computed stay with the test: each new result goes on
// from the last one's, so the verdict is the measurements' alone and this only caches.
//
// A measurement the session takes carries its voltage at full precision and the ADC's
// step; the log's line keeps 3 decimals. Read again from the log, a line keeps the
// precise value it was logged with, so STOP's line or an edit elsewhere does not turn
// the figures to the file's precision.
class LiveAnalysis : public QObject {
    Q_OBJECT

public:
    static constexpr int FitIntervalMs = 1000;
    // An operator typing in the log is read once the typing pauses.
    static constexpr int EditSettleMs = 400;

    // `locale`: how the log writes its dates; its numbers read alike in any locale.
    explicit LiveAnalysis(const ResultsLog &log, const AnalysisSettings &settings = {}, QObject *parent = nullptr,
        const QLocale &locale = QLocale());

    // Listens to the session's changes of the log and its measurements.
    void follow(InstrumentSession &session);

    // The whole log read again, at once.
    void reread();
    // The operator changed the log's text: read again after the typing settles.
    void logEdited();
    // A measurement as the instrument gave it, just logged: `logged` what its line
    // records, `resolutionVolts` the step of its value (the ADC's).
    void measurementTaken(
        const Measurement &measurement, const std::optional<Measurement> &logged, double resolutionVolts);
    // A measurement appended to the log with no more precise value than its line's.
    void measurementLogged(const Measurement &recorded);
    // The instrument ended the test by itself (end voltage, end time): no forecast.
    void testEndedByInstrument(bool ended);

    // Limits, times, window; the figures follow at once, the checks with the next result.
    void setSettings(const AnalysisSettings &settings);
    const AnalysisSettings &settings() const { return m_settings; }

    const AnalysisFigures &figures() const { return m_figures; }
    bool fitRunning() const { return m_fit.isRunning(); }

signals:
    void figuresChanged(const AnalysisFigures &figures);
    // Only when the verdict (its band, final or not, under revision or not) differs from
    // the last one announced; not while the first result for a test is still coming.
    void verdictChanged(const AnalysisFigures &figures);

private:
    struct Announced {
        Verdict verdict = Verdict::NoData;
        bool final = false;
        bool revision = false;
        friend bool operator==(const Announced &, const Announced &) = default;
    };

    void seriesChanged();
    void publish();
    void scheduleFit();
    void startFit();
    void fitFinished();
    double resolution() const;

    const ResultsLog &m_log;
    QLocale m_locale;
    AnalysisSettings m_settings;
    SelfDischargeSeries m_series;
    TestContext m_context;
    bool m_endedByInstrument = false;
    bool m_stoppedByOperator = false;
    // The measurements taken this test, as logged and as taken, in the order they came.
    QList<Measurement> m_logged;
    QList<Measurement> m_taken;
    double m_takenResolution = 0.0; // the coarsest ADC step among them
    bool m_fileValues = false; // some values come from the log's text alone

    AnalysisResult m_result;
    quint64 m_resultGeneration = 0;
    bool m_historyUsable = true; // false after a measurement came before the history's last check
    AnalysisFigures m_figures;
    Announced m_announced;

    QFutureWatcher<AnalysisResult> m_fit;
    quint64 m_runningGeneration = 0;
    bool m_fitWanted = false; // the measurements or the rules changed since the last fit began
    QTimer m_fitDelay; // keeps fits at least FitIntervalMs apart
    QElapsedTimer m_sinceFitStarted;
    QTimer m_editSettle;
};
