#include "shell/window/ResultsLogView.h"

#include <QPlainTextEdit>
#include <QTest>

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

        log.setLines({"a", "", "b"});
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\n\nb"));
        QCOMPARE(log.lineCount(), 3);

        log.clear();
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

        memo.moveCursor(QTextCursor::End);
        QTest::keyClicks(&memo, QStringLiteral(" edit"));
        QCOMPARE(log.lines(), (QStringList{"Объект: А", "0,00100000 4,000 edit"}));

        // A new line after the edit follows the edited text.
        log.append(QStringLiteral("0,00200000 3,990"));
        QCOMPARE(log.lines(), (QStringList{"Объект: А", "0,00100000 4,000 edit", "0,00200000 3,990"}));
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
