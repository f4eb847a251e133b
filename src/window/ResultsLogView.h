#pragma once

#include "results/ResultsLog.h"

#include <QObject>

class QPlainTextEdit;

// The results log shown in the results box, where the operator may edit it: an
// edit is part of the log. The lines are kept here, whole; the box shows them one
// block each and is read back only after the operator has changed its text.
//
// A text box costs time and memory by the line, so it shows the latest
// ShownLines lines of a longer log (the file holds them all), and a line longer
// than ShownChars characters is shown cut. While it shows a cut line the box is
// read-only: what the operator could edit there is not the line.
class ResultsLogView : public QObject, public ResultsLog {
    Q_OBJECT

public:
    static constexpr qsizetype ShownLines = 20000;
    static constexpr qsizetype ShownChars = 1000;

    explicit ResultsLogView(QPlainTextEdit &box);

    QStringList lines() const override;
    qsizetype lineCount() const override;
    void clear() override;
    void append(const QString &line) override;
    void setLines(const QStringList &lines) override;
    QString lastLine() const override;
    void removeLast() override;
    quint64 rewriteCount() const override { return m_rewrites; }

    // How a line appears in the box.
    static QString shownText(const QString &line);
    // The lines before the first one in the box.
    qsizetype hiddenLines() const { return m_firstShown; }

    static const char *const CutLineHint;
    static const char *const HiddenLinesHint;

signals:
    // The operator changed the text; the station's own changes do not count.
    void editedByOperator();

private:
    template<typename Change> void changeText(Change change);
    void takeOperatorEdits() const;
    void dropShownHead(qsizetype count);
    void showState();

    QPlainTextEdit &m_box;
    mutable QStringList m_lines;
    mutable qsizetype m_firstShown = 0; // index in m_lines of the box's first block
    mutable bool m_linesCurrent = false; // the box may hold text already
    qsizetype m_cutShown = 0; // lines shown cut
    bool m_changingText = false;
    quint64 m_rewrites = 0;
};
