#include "ResultsLogView.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ResultsLogView::ResultsLogView(QPlainTextEdit &box) : QObject(&box), m_box(box)
{
    connect(m_box.document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_changingText)
            return;
        m_linesCurrent = false;
        emit editedByOperator();
    });
}

template<typename Change> void ResultsLogView::changeText(Change change)
{
    m_changingText = true;
    // The station's own lines are not the operator's to undo, and an undo record
    // per measurement would grow with the test; the operator's edits stay undoable
    // until the next line arrives.
    m_box.document()->setUndoRedoEnabled(false);
    change();
    m_box.document()->setUndoRedoEnabled(true);
    m_changingText = false;
}

QStringList ResultsLogView::lines() const
{
    if (!m_linesCurrent) {
        m_lines.clear();
        const QTextDocument *document = m_box.document();
        // An empty control holds no line, not one empty line.
        if (!document->isEmpty()) {
            m_lines.reserve(document->blockCount());
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                m_lines.append(block.text());
        }
        m_linesCurrent = true;
    }
    return m_lines;
}

qsizetype ResultsLogView::lineCount() const
{
    return lines().size();
}

void ResultsLogView::clear()
{
    changeText([this] { m_box.clear(); });
    m_lines.clear();
    m_linesCurrent = true;
}

void ResultsLogView::append(const QString &line)
{
    lines(); // the copy must be current before it grows
    changeText([&] { m_box.appendPlainText(line); });
    m_lines.append(line);
}

void ResultsLogView::setLines(const QStringList &lines)
{
    changeText([&] { m_box.setPlainText(lines.join(u'\n')); });
    // The box shows the last line, as after every line a test appends; new lines
    // then keep following, the box scrolling with them as long as it shows the end.
    m_box.moveCursor(QTextCursor::End);
    m_lines = lines;
    m_linesCurrent = true;
}

QString ResultsLogView::lastLine() const
{
    return lines().constLast();
}

void ResultsLogView::removeLast()
{
    lines();
    changeText([this] {
        QTextCursor cursor(m_box.document()->lastBlock());
        cursor.select(QTextCursor::BlockUnderCursor); // with the line break before it
        if (!cursor.hasSelection()) // the only line, and empty
            cursor.deletePreviousChar();
        cursor.removeSelectedText();
    });
    m_lines.removeLast();
}
