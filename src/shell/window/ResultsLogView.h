#pragma once

#include "results/ResultsLog.h"

#include <QObject>

class QPlainTextEdit;

// The results log is the text of the results box itself: what the operator edits
// there is part of the log. Each block of the document is one line, however the
// control wraps it. A copy of the lines is kept for the frequent reads (every
// measurement saves the file and redraws the chart) and is taken again from the
// control only after the operator has changed the text.
class ResultsLogView : public QObject, public ResultsLog {
    Q_OBJECT

public:
    explicit ResultsLogView(QPlainTextEdit &box);

    QStringList lines() const override;
    qsizetype lineCount() const override;
    void clear() override;
    void append(const QString &line) override;
    void setLines(const QStringList &lines) override;
    QString lastLine() const override;
    void removeLast() override;

signals:
    // The operator changed the text; the station's own changes do not count.
    void editedByOperator();

private:
    template<typename Change> void changeText(Change change);

    QPlainTextEdit &m_box;
    mutable QStringList m_lines;
    mutable bool m_linesCurrent = false; // the control may hold text already
    bool m_changingText = false;
};
