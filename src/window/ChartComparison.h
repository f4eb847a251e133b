#pragma once

#include "chart/ReferenceCurve.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

class OperatorPrompts;
class SelfDischargeChart;

// "Сравнить...": results files of other tests laid over the chart. The files are read
// on a thread of their own, so a large file or a slow share never holds up the link;
// the curves join the chart when all are read. A file that cannot be read gives the
// results file's load message and changes nothing else.
class ChartComparison : public QObject {
    Q_OBJECT

public:
    ChartComparison(SelfDischargeChart &chart, OperatorPrompts &prompts, QObject *parent = nullptr);
    ~ChartComparison() override;

    void chooseFiles();
    // Reads the files as chooseFiles does after the dialog.
    void read(const QStringList &paths);
    bool reading() const { return m_reading; }

    static const QString DialogTitle;

signals:
    void readingChanged(bool reading);

private:
    using Curves = QList<std::optional<chart::ReferenceCurve>>;
    void readFinished();

    SelfDischargeChart &m_chart;
    OperatorPrompts &m_prompts;
    QFutureWatcher<Curves> m_worker;
    bool m_reading = false; // until the curves joined the chart, not only until the thread ended
};
