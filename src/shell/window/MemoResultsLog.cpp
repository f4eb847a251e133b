#include "MemoResultsLog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

MemoResultsLog::MemoResultsLog(QPlainTextEdit &memo) : QObject(&memo), m_memo(memo)
{
    connect(m_memo.document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_changingText)
            m_linesCurrent = false;
    });
}

template<typename Change> void MemoResultsLog::changeText(Change change)
{
    m_changingText = true;
    // The station's own lines are not the operator's to undo, and an undo record
    // per measurement would grow with the test; the operator's edits stay undoable
    // until the next line arrives.
    m_memo.document()->setUndoRedoEnabled(false);
    change();
    m_memo.document()->setUndoRedoEnabled(true);
    m_changingText = false;
}

QStringList MemoResultsLog::lines() const
{
    if (!m_linesCurrent) {
        m_lines.clear();
        const QTextDocument *document = m_memo.document();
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

qsizetype MemoResultsLog::lineCount() const
{
    return lines().size();
}

void MemoResultsLog::clear()
{
    changeText([this] { m_memo.clear(); });
    m_lines.clear();
    m_linesCurrent = true;
}

void MemoResultsLog::append(const QString &line)
{
    lines(); // the copy must be current before it grows
    changeText([&] { m_memo.appendPlainText(line); });
    m_lines.append(line);
}

void MemoResultsLog::setLines(const QStringList &lines)
{
    changeText([&] { m_memo.setPlainText(lines.join(u'\n')); });
    // The box shows the last line, as after every line a test appends; new lines
    // then keep following, the box scrolling with them as long as it shows the end.
    m_memo.moveCursor(QTextCursor::End);
    m_lines = lines;
    m_linesCurrent = true;
}

QString MemoResultsLog::lastLine() const
{
    return lines().constLast();
}

void MemoResultsLog::removeLast()
{
    lines();
    changeText([this] {
        QTextCursor cursor(m_memo.document()->lastBlock());
        cursor.select(QTextCursor::BlockUnderCursor); // with the line break before it
        if (!cursor.hasSelection()) // the only line, and empty
            cursor.deletePreviousChar();
        cursor.removeSelectedText();
    });
    m_lines.removeLast();
}
