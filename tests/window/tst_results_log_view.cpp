#include "window/ResultsLogView.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

class ResultsLogViewTest : public QObject {
    Q_OBJECT

private slots:
    void listOperationsShowInTheControl()
    {
        QPlainTextEdit memo;
        ResultsLogView log(memo);
        QCOMPARE(log.lineCount(), 0);

        log.append(QStringLiteral("Объект: А"));
        log.append(QStringLiteral("0,00100000 4,000"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("Объект: А\n0,00100000 4,000"));
        QCOMPARE(log.lines(), (QStringList{"Объект: А", "0,00100000 4,000"}));

        quint64 rewrites = log.rewriteCount();
        log.setLines({"a", "", "b"});
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\n\nb"));
        QCOMPARE(log.lineCount(), 3);
        QVERIFY(log.rewriteCount() > rewrites);

        rewrites = log.rewriteCount();
        log.removeLast();
        QCOMPARE(log.lines(), (QStringList{"a", ""}));
        QVERIFY(log.rewriteCount() > rewrites);

        rewrites = log.rewriteCount();
        log.clear();
        QVERIFY(log.rewriteCount() > rewrites);
        QVERIFY(memo.toPlainText().isEmpty());
        QCOMPARE(log.lineCount(), 0);
        log.append(QStringLiteral("first"));
        QCOMPARE(log.lines(), QStringList{"first"});
    }

    void textAlreadyInTheControlIsTheLog()
    {
        QPlainTextEdit memo(QStringLiteral("a\nb"));
        ResultsLogView log(memo);
        QCOMPARE(log.lines(), (QStringList{"a", "b"}));
        log.append(QStringLiteral("c"));
        QCOMPARE(log.lineCount(), 3);
    }

    void operatorEditsArePartOfTheLog()
    {
        QPlainTextEdit memo;
        ResultsLogView log(memo);
        log.setLines({"Объект: А", "0,00100000 4,000"});
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));

        // An edit counts as a rewrite (what was read of the log may have changed),
        // a line the station appends does not.
        const quint64 rewritesBefore = log.rewriteCount();
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral(" edit"));
        QCOMPARE(log.lines(), (QStringList{"Объект: А", "0,00100000 4,000 edit"}));
        QVERIFY(log.rewriteCount() > rewritesBefore);
        const quint64 rewritesAfterEdit = log.rewriteCount();

        // A new line after the edit follows the edited text.
        log.append(QStringLiteral("0,00200000 3,990"));
        QCOMPARE(log.lines(), (QStringList{"Объект: А", "0,00100000 4,000 edit", "0,00200000 3,990"}));
        QCOMPARE(log.rewriteCount(), rewritesAfterEdit);
        QCOMPARE(memo.toPlainText().split(u'\n'), log.lines());

        // An Enter at the end is an empty line of the log, as the control shows it.
        memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&memo, Qt::Key_Return);
        QCOMPARE(log.lineCount(), 4);
        log.append(QStringLiteral("0,00300000 3,980"));
        QCOMPARE(log.lines().mid(3), (QStringList{"", "0,00300000 3,980"}));

        // Deleting everything by hand empties the log.
        memo.selectAll();
        QTest::keyClick(&memo, Qt::Key_Delete);
        QCOMPARE(log.lineCount(), 0);
    }

    void wrappedLineStaysOneLine()
    {
        QPlainTextEdit memo;
        memo.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo.resize(80, 200);
        ResultsLogView log(memo);
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        const QString longLine = QStringLiteral("Объект: ") + QString(200, u'Ж');
        log.setLines({longLine, "x"});
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral("y"));
        QCOMPARE(log.lines(), (QStringList{longLine, "xy"}));
    }

    // A line too long for a text box to lay out is shown cut; the log keeps it whole,
    // and the box takes no edits while it shows one.
    void longLineIsShownCutAndKeptWhole()
    {
        QPlainTextEdit memo;
        ResultsLogView log(memo);
        const QString huge = QStringLiteral("Объект: ") + QString(1 << 20, u'Ж');
        log.setLines({huge, "0,00100000 4,000"});
        QCOMPARE(log.lines(), (QStringList{huge, "0,00100000 4,000"}));
        QVERIFY(memo.document()->characterCount() < 2 * ResultsLogView::ShownChars);
        QCOMPARE(memo.document()->firstBlock().text(), ResultsLogView::shownText(huge));
        QVERIFY(memo.document()->firstBlock().text().endsWith(QChar(0x2026)));
        QVERIFY(memo.isReadOnly());
        QVERIFY(memo.toolTip().contains(QString::number(ResultsLogView::ShownChars)));

        log.append(QStringLiteral("0,00200000 3,990"));
        QCOMPARE(log.lines().constFirst(), huge);
        QCOMPARE(log.lineCount(), 3);
        QCOMPARE(memo.document()->blockCount(), 3);

        // Gone from the box, the box is the operator's again.
        log.setLines({"a", "b"});
        QVERIFY(!memo.isReadOnly());
        QVERIFY(memo.toolTip().isEmpty());
        log.append(huge);
        QVERIFY(memo.isReadOnly());
        QCOMPARE(log.lastLine(), huge);
        log.removeLast();
        QVERIFY(!memo.isReadOnly());
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\nb"));
    }

    // A long log: the box holds its latest lines, the log all of them, and an
    // operator's edit of what the box shows is part of the log.
    void longLogShowsItsLatestLines()
    {
        QPlainTextEdit memo;
        ResultsLogView log(memo);
        QStringList all;
        for (int i = 0; i < ResultsLogView::ShownLines + 5000; ++i)
            all << QString::number(i);
        log.setLines(all);
        QCOMPARE(memo.document()->blockCount(), ResultsLogView::ShownLines);
        QCOMPARE(memo.document()->firstBlock().text(), QStringLiteral("5000"));
        QCOMPARE(memo.document()->lastBlock().text(), all.constLast());
        QCOMPARE(log.hiddenLines(), 5000);
        QCOMPARE(log.lines(), all);
        QVERIFY(!memo.isReadOnly());
        QVERIFY(!memo.toolTip().isEmpty());

        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral(" edit"));
        all.last() += QStringLiteral(" edit");
        QCOMPARE(log.lines(), all);

        // New lines keep coming; the box lets go of its oldest ones in steps.
        for (int i = 0; i < 3000; ++i) {
            log.append(QStringLiteral("new %1").arg(i));
            all << QStringLiteral("new %1").arg(i);
        }
        QVERIFY(memo.document()->blockCount() <= ResultsLogView::ShownLines + 1000);
        QCOMPARE(memo.document()->lastBlock().text(), QStringLiteral("new 2999"));
        QCOMPARE(memo.document()->firstBlock().text(), all.at(log.hiddenLines()));
        QCOMPARE(log.lines(), all);
        log.removeLast();
        all.removeLast();
        QCOMPARE(log.lines(), all);
        QCOMPARE(memo.document()->lastBlock().text(), QStringLiteral("new 2998"));
    }

    void stationLinesCannotBeUndoneByTheOperator()
    {
        QPlainTextEdit memo;
        ResultsLogView log(memo);
        log.setLines({"a"});
        log.append(QStringLiteral("b"));
        QVERIFY(!memo.document()->isUndoAvailable());
        memo.undo();
        QCOMPARE(log.lines(), (QStringList{"a", "b"}));
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\nb"));
    }
};

QTEST_MAIN(ResultsLogViewTest)
#include "tst_results_log_view.moc"
