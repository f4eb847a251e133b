#include "session/DeferredMessages.h"

#include "support/FakePrompts.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Records every box as it opens and closes; a box may run work while it is open,
// as a real one runs its own event loop.
class BoxPrompts : public FakePrompts {
public:
    QStringList shown; // "message: text" / "error: text", in the order the boxes opened
    int open = 0;
    int mostOpenAtOnce = 0;
    std::function<void(const QString &)> whileOpen;

    void showMessage(const QString &text) override { box(QStringLiteral("message: ") + text); }
    void showError(const QString &text) override { box(QStringLiteral("error: ") + text); }

private:
    void box(const QString &entry)
    {
        shown.append(entry);
        ++open;
        mostOpenAtOnce = qMax(mostOpenAtOnce, open);
        if (whileOpen)
            whileOpen(entry);
        --open;
    }
};

// Runs the event loop as a modal box does, for `ms`.
void spinEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class DeferredMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void showsAfterTheWorkThatRaisedIt()
    {
        BoxPrompts target;
        DeferredMessages messages(target);
        messages.showMessage(QStringLiteral("a"));
        messages.showError(QStringLiteral("b"));
        messages.showMessage(QStringLiteral("c"));
        QVERIFY(target.shown.isEmpty());
        QVERIFY(messages.pending());

        QTRY_COMPARE(target.shown, (QStringList{"message: a", "error: b", "message: c"}));
        QVERIFY(!messages.pending());
        QCOMPARE(target.mostOpenAtOnce, 1);
        QCOMPARE(messages.folded(), 0);
    }

    void sameTextAsMessageAndErrorAreTwoBoxes()
    {
        BoxPrompts target;
        DeferredMessages messages(target);
        messages.showMessage(QStringLiteral("x"));
        messages.showError(QStringLiteral("x"));
        messages.flush();
        QCOMPARE(target.shown, (QStringList{"message: x", "error: x"}));
    }

    // A failure repeated while its box is open (or still waits) is counted, not
    // stacked; another text waits for the open box to close.
    void repeatsWhileABoxIsOpenAreFolded()
    {
        BoxPrompts target;
        DeferredMessages messages(target);
        int raisedInside = 0;
        target.whileOpen = [&](const QString &entry) {
            if (entry != QStringLiteral("message: not saved"))
                return;
            for (int i = 0; i < 5; ++i) {
                messages.showMessage(QStringLiteral("not saved"));
                ++raisedInside;
                spinEventLoop(5);
            }
            messages.showError(QStringLiteral("other"));
            messages.showMessage(QStringLiteral("not saved"));
            spinEventLoop(20);
        };
        messages.showMessage(QStringLiteral("not saved"));
        messages.showMessage(QStringLiteral("not saved")); // before the box opened

        QTRY_VERIFY(!messages.pending() && raisedInside == 5);
        QCOMPARE(target.shown, (QStringList{"message: not saved", "error: other"}));
        QCOMPARE(target.mostOpenAtOnce, 1);
        QCOMPARE(messages.folded(), 7);

        // Once closed, the same failure opens a box again.
        target.whileOpen = nullptr;
        messages.showMessage(QStringLiteral("not saved"));
        QTRY_COMPARE(target.shown.size(), 3);
        QCOMPARE(target.shown.last(), QStringLiteral("message: not saved"));
    }

    // A flush asked for inside an open box (start-up's, or the queued one) opens no
    // second box; the outer flush goes on in order.
    void nestedFlushOpensNoSecondBox()
    {
        BoxPrompts target;
        DeferredMessages messages(target);
        target.whileOpen = [&](const QString &entry) {
            if (entry == QStringLiteral("message: first")) {
                messages.showMessage(QStringLiteral("third"));
                messages.flush();
                QCOMPARE(target.shown.size(), 1);
                spinEventLoop(20);
                QCOMPARE(target.shown.size(), 1);
            }
        };
        messages.showMessage(QStringLiteral("first"));
        messages.showMessage(QStringLiteral("second"));
        messages.flush();
        QCOMPARE(target.shown, (QStringList{"message: first", "message: second", "message: third"}));
        QCOMPARE(target.mostOpenAtOnce, 1);
        QVERIFY(!messages.pending());
        // The queued flush that start-up's flush overtook finds nothing left.
        spinEventLoop(10);
        QCOMPARE(target.shown.size(), 3);
    }

    void dialogsPassStraightThrough()
    {
        BoxPrompts target;
        target.saveAnswers << OperatorPrompts::SaveChoice{QStringLiteral("/tmp/r.txt"), 0};
        target.colourAnswers << quint32(0x123456);
        DeferredMessages messages(target);
        QCOMPARE(messages.chooseSaveFile({}).path, QStringLiteral("/tmp/r.txt"));
        QCOMPARE(messages.chooseColour(0x654321), std::optional<quint32>(0x123456));
        QCOMPARE(target.colourStarts, QList<quint32>{0x654321});
        QVERIFY(target.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DeferredMessagesTest)
#include "tst_deferred_messages.moc"
