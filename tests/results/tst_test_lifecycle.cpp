#include "base/TextFile.h"
#include "link/ControlFrame.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "results/ResultsLog.h"
#include "results/TestLifecycle.h"

#include "support/FakePrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Now(QDate(2026, 12, 15), QTime(7, 5, 9));

// The request bytes (dividers, coefficients, test) of the next control frame.
QByteArray requestBytes(StationState &state)
{
    const frame::Bytes f = composeControlFrame(state, false);
    return QByteArray(reinterpret_cast<const char *>(f.data()) + 1, 3).toHex(' ');
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLifecycleTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    StationState m_state;
    LineListLog m_log;
    FakePrompts m_prompts;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void init()
    {
        m_path = m_dir.filePath(QStringLiteral("results.txt"));
        QFile::remove(m_path);
        m_state = StationState();
        m_state.resultsFileName = m_path;
        m_log.setLines({QStringLiteral("Объект: прежний"), QStringLiteral("0,10000000 12,000")});
        m_prompts = FakePrompts();
    }

    void startRaisesTheRangesDividersThenTheStart_data()
    {
        QTest::addColumn<int>("divider");
        QTest::addColumn<QByteArray>("requests");
        QTest::newRow("3 V: all dividers out") << 0 << QByteArray("2a 00 80");
        QTest::newRow("15 V: 1:5 in") << 5 << QByteArray("4a 00 80");
        QTest::newRow("75 V: 1:25 in") << 25 << QByteArray("32 00 80");
        QTest::newRow("375 V: 1:125 in") << 125 << QByteArray("2c 00 80");
    }

    void startRaisesTheRangesDividersThenTheStart()
    {
        QFETCH(int, divider);
        QFETCH(QByteArray, requests);
        m_state.rangeUsesDiv5 = divider == 5;
        m_state.rangeUsesDiv25 = divider == 25;
        m_state.rangeUsesDiv125 = divider == 125;
        ResultsFile file(m_state, m_log, m_prompts);
        startTest(m_state, m_log, file, {"Аккумулятор", "1", "1", "ч"}, Now);
        QCOMPARE(requestBytes(m_state), requests);
        // Carried once, then cleared.
        QCOMPARE(requestBytes(m_state), QByteArray("00 00 00"));
    }

    void startWritesFourHeaderLinesToAClearedLogAndTheFile()
    {
        ResultsFile file(m_state, m_log, m_prompts);
        // Field texts go in verbatim: a point stays a point under a comma locale.
        startTest(m_state, m_log, file, {"АКБ №3 ", "1.5", "10", "сут"}, Now);
        const QStringList header = {
            QStringLiteral("Объект: АКБ №3 "),
            QStringLiteral("Саморазряд до 1.5В или 10сут"),
            QStringLiteral("Начало тестирования: 15.12.2026 07:05:09"),
            QStringLiteral("Время,сут.   U,В"),
        };
        QCOMPARE(m_log.lines(), header);
        QCOMPARE(fileBytes(m_path), textfile::encodeLines(header));
        QCOMPARE(m_state.resultsFileName, m_path);
        QVERIFY(m_prompts.messages.isEmpty());
    }

    void startGoesOnWhenTheFileCannotBeWritten()
    {
        m_state.resultsFileName = m_dir.filePath(QStringLiteral("missing/folder/results.txt"));
        ResultsFile file(m_state, m_log, m_prompts);
        startTest(m_state, m_log, file, {"A", "1", "1", "ч"}, Now);
        QCOMPARE(m_prompts.messages.size(), 1);
        QVERIFY(m_prompts.messages.front().startsWith(ResultsFile::SaveFailedMessage + u'\n'));
        QCOMPARE(m_log.lineCount(), 4);
        QCOMPARE(requestBytes(m_state), QByteArray("2a 00 80"));
    }

    void startWithoutAResultsFileWritesNothing()
    {
        m_state.resultsFileName.clear();
        ResultsFile file(m_state, m_log, m_prompts);
        startTest(m_state, m_log, file, {"A", "1", "1", "ч"}, Now);
        QCOMPARE(m_log.lineCount(), 4);
        QVERIFY(QDir(m_dir.path()).isEmpty());
        QVERIFY(m_prompts.messages.isEmpty());
    }

    void stopKeepsTheInterruptionOnScreenOnlyAndClosesTheFile()
    {
        ResultsFile file(m_state, m_log, m_prompts);
        startTest(m_state, m_log, file, {"A", "3,5", "2", "ч"}, Now);
        m_log.append(QStringLiteral("0,00100000 3,900"));
        file.save();
        const QByteArray written = fileBytes(m_path);
        requestBytes(m_state);

        stopTest(m_state, m_log, Now.addSecs(61));

        QCOMPARE(m_log.lineCount(), 6);
        QCOMPARE(m_log.lines().last(), QStringLiteral("Прервано пользователем: 15.12.2026 07:06:10"));
        QVERIFY(m_state.resultsFileName.isEmpty());
        QCOMPARE(fileBytes(m_path), written);
        // Stop with all three dividers out.
        QCOMPARE(requestBytes(m_state), QByteArray("2a 00 40"));
        // Nothing reaches the file after STOP: the name is gone.
        file.save();
        QCOMPARE(fileBytes(m_path), written);
    }
};

QTEST_GUILESS_MAIN(TestLifecycleTest)
#include "tst_test_lifecycle.moc"
