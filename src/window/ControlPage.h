#pragma once

#include "panel/PanelRefresh.h"
#include "results/TestLifecycle.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class StartStopRow;

// Page "Управление": the task of a test (voltage range, end voltage, end time), the
// results file and the Object's name, and the results box that holds the log.
class ControlPage : public QWidget {
    Q_OBJECT

public:
    explicit ControlPage(QWidget *parent = nullptr);

    int voltageRange() const; // -1: none selected
    void setVoltageRange(int index);
    QString endVoltage() const;
    void setEndVoltage(const QString &volts);
    QString endTime() const;
    void setEndTime(const QString &time);
    int endTimeUnit() const; // -1: none selected
    void setEndTimeUnit(int index);
    // The Object under test; cleared when a test is over.
    QString testObjectName() const;
    void setTestObjectName(const QString &name);
    void clearTestObjectName();

    // What a test starts with, as typed.
    TypedTask testFields() const;

    // The results log lives in this box's text.
    QPlainTextEdit &resultsBox() const { return *m_resultsBox; }
    // Widths in the results file label's font, as the file's path is fitted to it.
    TextWidth resultsFileWidth() const;

    void showPanel(const ControlPageView &view, const StartStopView &startStop);
    // "Конечное напряжение: больше 8 В (...)" while a red task field has the keyboard; empty otherwise.
    QString focusedFieldProblem() const;
    // "Экспорт..." and "Отчёт PDF..." wait while a file is written.
    void setReportsEnabled(bool enabled);

signals:
    void startRequested();
    void stopRequested();
    void chooseResultsFileRequested();
    void exportRequested();
    void reportRequested();

private:
    void buildTask();
    void buildTestRun();
    void buildResults();

    QComboBox *m_voltageRange = nullptr;
    QLabel *m_rangeStep = nullptr;
    QLineEdit *m_endVoltage = nullptr;
    QLineEdit *m_endTime = nullptr;
    QComboBox *m_endTimeUnit = nullptr;
    QLabel *m_resultsFile = nullptr;
    QPushButton *m_chooseResultsFile = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_report = nullptr;
    QLineEdit *m_testObjectName = nullptr;
    StartStopRow *m_startStop = nullptr;
    QPlainTextEdit *m_resultsBox = nullptr;
    FieldAdvice m_endVoltageAdvice;
    FieldAdvice m_endTimeAdvice;
};
