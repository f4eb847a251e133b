#include "report/report_fixture.h"

#include "base/AtomicFile.h"
#include "report/ExportedTest.h"
#include "report/ResultsSource.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace reportfixture;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ResultsSourceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_folder.isValid()); }

    // The hash is of the file's bytes, and the log's hash is the file's while the log
    // is what the station wrote.
    void hashTracesTheFile()
    {
        const QString abc = m_folder.filePath("abc.txt");
        QVERIFY(writeBytes(abc, "abc"));
        const SourceReading reading = readResultsSource(abc);
        QVERIFY(reading.source);
        QCOMPARE(
            reading.source->sha256, QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(reading.source->size, 3);
        QCOMPARE(reading.source->fileName, QStringLiteral("abc.txt"));

        const QStringList lines =
            header(QStringLiteral("АКБ"), QStringLiteral("30.03.2024 22:00:00")) + QStringList{line(0, 12.6)};
        const QString saved = writeResults(m_folder.path(), "saved.txt", lines);
        QCOMPARE(resultsSourceFromLog(lines, saved).sha256, readResultsSource(saved).source->sha256);
    }

    void readsTheCodePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        const QStringList lines{QStringLiteral("Объект: АКБ №1"), line(0, 12.5)};
        QTest::newRow("Windows-1251, as the station writes") << textfile::encodeLines(lines) << "windows-1251";
        QTest::newRow("UTF-8, re-saved by an editor") << textfile::joinLines(lines).toUtf8() << "UTF-8";
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xEF\xBB\xBF") + textfile::joinLines(lines).toUtf8() << "UTF-8";
    }

    void readsTheCodePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        const QString path = m_folder.filePath("coded.txt");
        QVERIFY(writeBytes(path, bytes));
        const auto source = readResultsSource(path).source;
        QVERIFY(source);
        QCOMPARE(source->encoding, encoding);
        const ExportedTest record = makeExportedTest(*source, russian(), StationZone(berlin()));
        QCOMPARE(record.document.objectName, QStringLiteral("АКБ №1"));
        QCOMPARE(record.document.measurements.size(), 1);
    }

    void refusesWhatIsNoResultsFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("problem");
        QTest::newRow("missing") << "missing.txt" << int(SourceProblem::CannotRead);
        QTest::newRow("a folder") << "folder" << int(SourceProblem::CannotRead);
        QTest::newRow("binary") << "binary.bin" << int(SourceProblem::Binary);
    }

    void refusesWhatIsNoResultsFile()
    {
        QFETCH(QString, name);
        QFETCH(int, problem);
        QVERIFY(QDir(m_folder.path()).mkpath("folder"));
        QVERIFY(writeBytes(m_folder.filePath("binary.bin"),
            QByteArray("\x7F"
                       "ELF\x02\x01\x01\x00\x00\x00",
                10)));
        const SourceReading reading = readResultsSource(m_folder.filePath(name));
        QVERIFY(!reading.source);
        QCOMPARE(int(reading.problem), problem);
    }

    // A file with text but nothing of a results log is told apart from an empty log.
    void recognisesAResultsLog_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("recognisable");
        QTest::newRow("empty: chosen, not started") << QStringList() << true;
        QTest::newRow("header only") << header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00")) << true;
        QTest::newRow("measurements only") << QStringList{line(0, 1), line(1, 1)} << true;
        QTest::newRow("some other text") << QStringList{QStringLiteral("Hello"), QStringLiteral("world")} << false;
        QTest::newRow("blank lines") << QStringList{QString(), QString()} << false;
    }

    void recognisesAResultsLog()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, recognisable);
        QCOMPARE(recordOf(lines).recognisable(), recognisable);
    }

    // A write that cannot finish leaves neither a partial file nor a changed old one.
    void writesAtomically()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.csv");
        QVERIFY(writeFileAtomically(path, "new"));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("new"));

        const QString notAFolder = folder.filePath("out.csv/inner.csv");
        QVERIFY(!writeFileAtomically(notAFolder, "x"));
        QVERIFY(!QFile::exists(notAFolder));
        QVERIFY(!writeFileAtomically(folder.filePath("no/such/folder/out.csv"), "x"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"out.csv"});
    }

private:
    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(ResultsSourceTest)
#include "tst_results_source.moc"
