#include "panel/AccessCode.h"

#include "base/TextFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Milliseconds. It bounds each wait for a derivation, so one that never finishes fails the test
// instead of hanging it.
constexpr int Timeout = 10000;

// The answer for `typed` once its derivation, which runs on a worker thread, is done.
std::optional<bool> answerFor(const AccessCode &code, const QString &typed)
{
    const QDeadlineTimer deadline(Timeout);
    for (;;) {
        // Asked before the deadline is looked at, so the text is checked at least once. No value
        // means still deriving, while a value of false is a final no.
        if (const auto answer = code.check(typed))
            return answer;
        // The empty optional equals neither true nor false, so a timeout fails the QCOMPARE on the
        // result.
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(5);
    }
}

} // namespace

class AccessCodeTest : public QObject {
    Q_OBJECT

    QString pathIn(const QTemporaryDir &dir) const { return dir.filePath(QString::fromLatin1(AccessCode::FileName)); }

    // Empty both for an empty file and for one that cannot be opened.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Loading from a path with no file has to write one that holds the default code 8093, as a
    // digest and not as plain text. The second load reads that file back, which shows that the
    // written form is complete.
    void firstRunCreatesTheDefault()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        const AccessCode code = AccessCode::load(path);
        QVERIFY(code.usable());
        QCOMPARE(answerFor(code, QStringLiteral("8093")), true);

        const QByteArray written = fileBytes(path);
        QVERIFY(written.contains("digest="));
        QVERIFY(!written.contains("8093"));
        QCOMPARE(answerFor(AccessCode::load(path), QStringLiteral("8093")), true);
    }

    // The parent folder does not exist, so no file can be written; the default code must hold all
    // the same.
    void defaultWhenTheFileCannotBeCreated()
    {
        QTemporaryDir dir;
        const AccessCode code = AccessCode::load(dir.filePath(QStringLiteral("no such folder/AccessCode.cfg")));
        QCOMPARE(answerFor(code, QStringLiteral("8093")), true);
    }

    // Text is compared as typed, not as a number: 08093 has the value 8093 and is still refused.
    void typedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");

        QTest::newRow("the code") << "8093" << true;
        QTest::newRow("one character deleted") << "809" << false;
        QTest::newRow("trailing blank") << "8093 " << false;
        QTest::newRow("leading blank") << " 8093" << false;
        QTest::newRow("leading zero") << "08093" << false;
        QTest::newRow("empty") << "" << false;
    }

    void typedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QTemporaryDir dir;
        const AccessCode code = AccessCode::load(pathIn(dir));
        QCOMPARE(answerFor(code, typed), matches);
        // Asked again, as every pass does, with the answer remembered.
        QCOMPARE(code.matches(typed), matches);
        QCOMPARE(answerFor(code, QStringLiteral("8093")), true);
    }

    // The file is PBKDF2-HMAC-SHA256 as other tools compute it.
    void readsAStandardDigest()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        QVERIFY(textfile::writeLines(path,
            {QStringLiteral("scheme=pbkdf2-sha256"), QStringLiteral("iterations=1000"),
                QStringLiteral("salt=00112233445566778899aabbccddeeff"),
                QStringLiteral("digest=3ae9406ae62f809f39429bb3f49801cba3a62b8e7df8ff0afa5cd8a3a4a312a3")}));
        // The digest is a constant here, so a change made to storing and loading alike, which a
        // round trip would not notice, fails this test.
        const AccessCode code = AccessCode::load(path);
        QCOMPARE(answerFor(code, QStringLiteral("8093")), true);
        QCOMPARE(answerFor(code, QStringLiteral("8094")), false);
    }

    // Once 4711 is in the file, the default 8093 no longer matches.
    void storeReplacesTheCode()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        QVERIFY(AccessCode::store(path, 4711));
        const QByteArray first = fileBytes(path);
        const AccessCode code = AccessCode::load(path);
        QCOMPARE(answerFor(code, QStringLiteral("4711")), true);
        QCOMPARE(answerFor(code, QStringLiteral("8093")), false);

        QVERIFY(AccessCode::store(path, 4711));
        QVERIFY(fileBytes(path) != first); // a new salt each time
    }

    // After the first two rows, each is the good file with one thing wrong, so a refusal can be
    // put down to that one fault.
    void damagedFileOpensToNoCode_data()
    {
        QTest::addColumn<QByteArray>("content");

        const QByteArray good = "scheme=pbkdf2-sha256\r\niterations=1000\r\nsalt=00112233445566778899aabbccddeeff\r\n"
                                "digest=3ae9406ae62f809f39429bb3f49801cba3a62b8e7df8ff0afa5cd8a3a4a312a3\r\n";
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the code in plain text") << QByteArray("8093\r\n");
        // Drops the last 6 of 64 hex digits, leaving 29 bytes where SHA-256 gives 32.
        QTest::newRow("digest cut short") << QByteArray(good).replace("a312a3\r\n", "\r\n");
        // The length stays the same, so the g is the only thing wrong.
        QTest::newRow("digest not hex") << QByteArray(good).replace("3ae9", "3aeg");
        QTest::newRow("unknown scheme") << QByteArray(good).replace("pbkdf2-sha256", "md5");
        QTest::newRow("no iterations") << QByteArray(good).replace("iterations=1000", "iterations=0");
        QTest::newRow("no salt") << QByteArray(good).replace("salt=", "pepper=");
        QTest::newRow("more iterations than a check may take") << QByteArray(good).replace(
            "iterations=1000", "iterations=" + QByteArray::number(AccessCode::MaxIterations + 1));
        // The good lines are untouched and only 65536 line feeds follow, so the size alone is at
        // fault.
        QTest::newRow("past the size limit") << good + QByteArray(64 * 1024, '\n');
    }

    void damagedFileOpensToNoCode()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        const AccessCode code = AccessCode::load(path);
        QVERIFY(!code.usable());
        QCOMPARE(code.check(QStringLiteral("8093")), false); // at once: nothing to derive
        QCOMPARE(fileBytes(path), content); // left for the operator to mend
    }

    // The window asks on every pass and must never wait for a derivation: a text
    // not yet checked answers "not the code" at once and is derived on a worker
    // thread; the answer comes with a later call. Even at the most iterations.
    void checkNeverWaits()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        QVERIFY(AccessCode::store(path, 4711, AccessCode::MaxIterations));
        const AccessCode code = AccessCode::load(path);
        QVERIFY(code.usable());

        // 4711 is the right code, so a call that waited for the derivation would return true here.
        QVERIFY(!code.matches(QStringLiteral("4711")));
        QTRY_VERIFY_WITH_TIMEOUT(code.matches(QStringLiteral("4711")), Timeout);

        // Another text has its own answer, never the last one's.
        QVERIFY(!code.matches(QStringLiteral("47111")));
        QCOMPARE(answerFor(code, QStringLiteral("47111")), false);
        // The code typed again is known without another derivation.
        QCOMPARE(code.check(QStringLiteral("4711")), true);

        // Typing on while a derivation runs: the last text gets its answer.
        for (const char *typed : {"4", "47", "471", "4711"})
            code.matches(QString::fromLatin1(typed));
        // The loop ends on 4711, whose answer is already remembered, so 471 is the newest text
        // that still needs a derivation.
        QCOMPARE(answerFor(code, QStringLiteral("471")), false);
    }

    // A copy (the window keeps one) answers like the original, also after the
    // original is gone with a derivation still running.
    void copiesShareTheAnswers()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        QVERIFY(AccessCode::store(path, 4711, AccessCode::MaxIterations));
        AccessCode copy;
        {
            // The block ends the original's life just after its matches() has started a
            // derivation. The copy was made before that question and has to reach the right answer
            // with the original gone.
            const AccessCode original = AccessCode::load(path);
            copy = original;
            QVERIFY(!original.matches(QStringLiteral("4711")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(copy.matches(QStringLiteral("4711")), Timeout);
    }

    void storeKeepsToTheIterationLimit()
    {
        QTemporaryDir dir;
        const QString path = pathIn(dir);
        // Ten million is above the limit. store() lowers the count and still succeeds; a file with
        // more than MaxIterations would be refused by load().
        QVERIFY(AccessCode::store(path, 4711, 10'000'000));
        // The line end closes the number, so a longer one that merely begins with the same digits
        // does not pass.
        QVERIFY(fileBytes(path).contains("iterations=" + QByteArray::number(AccessCode::MaxIterations) + "\r\n"));
        QCOMPARE(answerFor(AccessCode::load(path), QStringLiteral("4711")), true);
    }

    // A code has just one accepted spelling: plain digits without sign, blank or leading zero. The
    // largest value is 2^64 - 1; one more is refused rather than wrapped to 0.
    void parseCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint64>("code");

        QTest::newRow("plain") << "8093" << true << quint64(8093);
        QTest::newRow("zero") << "0" << true << quint64(0);
        QTest::newRow("largest") << "18446744073709551615" << true << quint64(18446744073709551615ULL);
        QTest::newRow("too large") << "18446744073709551616" << false << quint64(0);
        QTest::newRow("leading zero") << "0093" << false << quint64(0);
        QTest::newRow("sign") << "-1" << false << quint64(0);
        QTest::newRow("plus") << "+1" << false << quint64(0);
        QTest::newRow("blank") << " 1" << false << quint64(0);
        QTest::newRow("letters") << "12a" << false << quint64(0);
        QTest::newRow("empty") << "" << false << quint64(0);
    }

    void parseCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint64, code);
        const auto parsed = AccessCode::parseCode(text);
        QCOMPARE(parsed.has_value(), valid);
        // For refused texts the code column is a filler, and parsed holds no value to read.
        if (valid)
            QCOMPARE(*parsed, code);
    }
};

QTEST_GUILESS_MAIN(AccessCodeTest)
#include "tst_access_code.moc"
