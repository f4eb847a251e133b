#pragma once

#include "analysis/AnalysisSettings.h"
#include "analysis/SelfDischargeFigures.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The page "Анализ": the self-discharge figures and the verdict as the core computed
// them, and the limits, the minimum test time, the settling time, the slope's window
// and the chart's fit flag as the operator sets them. It shows and forwards; the
// figures and the checks come from the core.
class AnalysisPage : public QWidget {
    Q_OBJECT

public:
    explicit AnalysisPage(QWidget *parent = nullptr);

    void showFigures(const AnalysisFigures &figures);
    // Fills the fields without emitting settingsChanged.
    void showSettings(const AnalysisSettings &settings);
    // What the fields hold; a number that does not convert is NaN.
    AnalysisSettings settings() const;

signals:
    // Every edit that changes what the fields hold, valid or not: the figures then
    // say why there is no verdict.
    void settingsChanged(const AnalysisSettings &settings);

private:
    void buildFigures();
    void buildVerdict();
    void buildSettings();
    void fieldsEdited();
    void showFieldChecks(const AnalysisSettings &settings);

    QLabel *m_elapsed = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_startVolts = nullptr;
    QLabel *m_presentVolts = nullptr;
    QLabel *m_loss = nullptr;
    QLabel *m_gaps = nullptr;
    QLabel *m_badValues = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_rateInterval = nullptr;
    QLabel *m_ratePercent = nullptr;
    QLabel *m_windowSlope = nullptr;
    QLabel *m_model = nullptr;
    QLabel *m_timeConstant = nullptr;
    QLabel *m_amplitude = nullptr;
    QLabel *m_downWeighted = nullptr;
    QLabel *m_endVolts = nullptr;
    QLabel *m_projection = nullptr;
    QLabel *m_projectionInterval = nullptr;
    QLabel *m_projectionDate = nullptr;
    QLabel *m_verdict = nullptr;
    QLabel *m_verdictState = nullptr;
    QLabel *m_verdictExpected = nullptr;
    QLabel *m_verdictProblem = nullptr;

    QComboBox *m_windowMode = nullptr;
    QLineEdit *m_windowValue = nullptr;
    QLabel *m_windowUnit = nullptr;
    QLabel *m_windowProblem = nullptr;
    QLineEdit *m_passLimit = nullptr;
    QLineEdit *m_warningLimit = nullptr;
    QLineEdit *m_minimumTest = nullptr;
    QLineEdit *m_settling = nullptr;
    QLabel *m_limitsProblem = nullptr;
    QCheckBox *m_showFit = nullptr;

    AnalysisSettings m_forwarded;
};
