#include "ResultsLogView.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The box drops the oldest of its lines in steps, not one per new line.
constexpr qsizetype DropStep = 1000;

bool cutWhenShown(const QString &line)
{
    return line.size() > ResultsLogView::ShownChars;
}

} // namespace

const char *const ResultsLogView::CutLineHint = QT_TRANSLATE_NOOP("ResultsLogView",
    "Строки длиннее %1 знаков показаны не целиком; в журнале и в файле они целые. "
    "Пока такая строка в окне, правка журнала в нём отключена.");
const char *const ResultsLogView::HiddenLinesHint =
    QT_TRANSLATE_NOOP("ResultsLogView", "Показаны последние %1 строк журнала; все %2 строк — в файле результатов.");

ResultsLogView::ResultsLogView(QPlainTextEdit &box) : QObject(&box), m_box(box)
{
    connect(m_box.document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_changingText)
            return;
        m_linesCurrent = false;
        ++m_rewrites;
        emit editedByOperator();
    });
}

QString ResultsLogView::shownText(const QString &line)
{
    if (!cutWhenShown(line))
        return line;
    return line.left(ShownChars) + QChar(0x2026); // "…"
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

void ResultsLogView::takeOperatorEdits() const
{
    if (m_linesCurrent)
        return;
    // The lines before the box stay; the box's blocks are what it now holds.
    m_lines.resize(qMin(m_firstShown, m_lines.size()));
    m_firstShown = m_lines.size();
    const QTextDocument *document = m_box.document();
    // An empty box holds no line, not one empty line.
    if (!document->isEmpty()) {
        m_lines.reserve(m_lines.size() + document->blockCount());
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            m_lines.append(block.text());
    }
    m_linesCurrent = true;
}

QStringList ResultsLogView::lines() const
{
    takeOperatorEdits();
    return m_lines;
}

qsizetype ResultsLogView::lineCount() const
{
    takeOperatorEdits();
    return m_lines.size();
}

void ResultsLogView::clear()
{
    changeText([this] { m_box.clear(); });
    m_lines.clear();
    ++m_rewrites;
    m_firstShown = 0;
    m_cutShown = 0;
    m_linesCurrent = true;
    showState();
}

void ResultsLogView::append(const QString &line)
{
    takeOperatorEdits(); // the lines must be current before they grow
    changeText([&] { m_box.appendPlainText(shownText(line)); });
    m_lines.append(line);
    if (cutWhenShown(line))
        ++m_cutShown;
    if (m_lines.size() - m_firstShown > ShownLines + DropStep)
        dropShownHead(DropStep);
    showState();
}

void ResultsLogView::setLines(const QStringList &lines)
{
    m_lines = lines;
    ++m_rewrites;
    m_firstShown = qMax<qsizetype>(0, lines.size() - ShownLines);
    m_cutShown = 0;
    QString text;
    for (qsizetype i = m_firstShown; i < lines.size(); ++i) {
        if (i > m_firstShown)
            text += u'\n';
        const QString &line = lines.at(i);
        if (cutWhenShown(line))
            ++m_cutShown;
        text += shownText(line);
    }
    changeText([&] { m_box.setPlainText(text); });
    // The box shows the last line, as after every line a test appends; new lines
    // then keep following, the box scrolling with them as long as it shows the end.
    m_box.moveCursor(QTextCursor::End);
    m_linesCurrent = true;
    showState();
}

QString ResultsLogView::lastLine() const
{
    takeOperatorEdits();
    return m_lines.constLast();
}

void ResultsLogView::removeLast()
{
    takeOperatorEdits();
    if (m_lines.size() > m_firstShown) {
        changeText([this] {
            QTextCursor cursor(m_box.document()->lastBlock());
            cursor.select(QTextCursor::BlockUnderCursor); // with the line break before it
            if (!cursor.hasSelection()) // the only line, and empty
                cursor.deletePreviousChar();
            cursor.removeSelectedText();
        });
        if (cutWhenShown(m_lines.constLast()))
            --m_cutShown;
    }
    m_lines.removeLast();
    ++m_rewrites;
    m_firstShown = qMin(m_firstShown, m_lines.size());
    showState();
}

void ResultsLogView::dropShownHead(qsizetype count)
{
    for (qsizetype i = m_firstShown; i < m_firstShown + count; ++i) {
        if (cutWhenShown(m_lines.at(i)))
            --m_cutShown;
    }
    QScrollBar *scroll = m_box.verticalScrollBar();
    const bool atEnd = scroll->value() == scroll->maximum();
    const int position = scroll->value();
    changeText([&] {
        QTextCursor cursor(m_box.document());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, int(count));
        cursor.removeSelectedText();
    });
    m_firstShown += count;
    // Whoever reads an earlier line keeps it in view; the end stays followed.
    if (!atEnd)
        scroll->setValue(qMax(0, position - int(count)));
}

void ResultsLogView::showState()
{
    QStringList hints;
    if (m_firstShown > 0) {
        const QLocale locale;
        hints
            << tr(HiddenLinesHint).arg(locale.toString(m_lines.size() - m_firstShown), locale.toString(m_lines.size()));
    }
    if (m_cutShown > 0)
        hints << tr(CutLineHint).arg(ShownChars);
    m_box.setReadOnly(m_cutShown > 0);
    m_box.setToolTip(hints.join(u'\n'));
}
