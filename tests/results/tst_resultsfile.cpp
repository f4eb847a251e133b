#include "base/TextFile.h"
#include "link/StationState.h"
#include "results/ResultsFile.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"
#include "support/FakePrompts.h"
#include "support/Fifo.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns a marker text when the file cannot be opened, so a missing file is not mistaken for an
// empty one in a comparison.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What a test needs for one ResultsFile. The file must stay the last member: members are
// constructed in the order of declaration, and it is built from the other three.
struct Results {
    StationState state;
    LineListLog log;
    FakePrompts prompts;
    ResultsFile file{state, log, prompts};
};

// Four header lines and one measurement. The measurement has index 4, which a test below uses to
// edit it.
const QStringList SomeLog{
    QStringLiteral("Объект: АКБ-1"),
    QStringLiteral("Саморазряд до 1,2В или 3сут"),
    QStringLiteral("Начало тестирования: 05.03.2024 09:07:05"),
    QStringLiteral("Время,сут.   U,В"),
    QStringLiteral("0,50000000 12,346"),
};

} // namespace

class ResultsFileTest : public QObject {
    Q_OBJECT

private slots:
    void saveWritesTheWholeLogInWindows1251WithCrLf()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("r.txt"));
        // The old file is much longer than the new text, so anything left of it would show in the
        // comparison.
        writeBytes(r.state.resultsFileName, QByteArray(1000, 'x')); // replaced, never appended to
        r.log.setLines({QStringLiteral("Объект: Я"), QStringLiteral("1,00000000 3,000"), QStringLiteral("a✓b")});
        r.file.save();

        // Each Cyrillic letter takes one byte, for example Я is DF. The check mark has no code in
        // Windows-1251 and is written as a question mark. The last line gets a line end too.
        QCOMPARE(contentOf(r.state.resultsFileName),
            QByteArray("\xCE\xE1\xFA\xE5\xEA\xF2: \xDF\r\n1,00000000 3,000\r\na?b\r\n"));
        QVERIFY(r.prompts.messages.isEmpty());
    }

    // A save encodes only what was appended since the last one; whatever else
    // changed the log in between, the file is the log as it stands.
    void everySaveHoldsTheLogAsItStands()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("r.txt"));
        QStringList expected;
        const auto saved = [&](const char *step) {
            r.file.save();
            if (contentOf(r.state.resultsFileName) != textfile::encodeLines(expected))
                QFAIL(step);
        };
        r.log.setLines(expected = SomeLog);
        saved("a log");
        r.log.append(QStringLiteral("0,60000000 12,345"));
        expected.append(QStringLiteral("0,60000000 12,345"));
        saved("a line appended");
        expected[4] = QStringLiteral("0,50000000 12,000");
        r.log.setLines(expected);
        saved("a line edited, as many lines");
        r.log.removeLast();
        r.log.append(QStringLiteral("0,70000000 Я"));
        expected.last() = QStringLiteral("0,70000000 Я");
        saved("the last line taken back, another appended");
        SKIP_WITHOUT_FULL_DISK(); // the steps above have run
        {
            const FullDisk full(16);
            QCOMPARE(r.file.appendMeasurement(0.8L, 12.0), ResultsFile::Outcome::NotSaved);
        }
        QCOMPARE(r.prompts.messages.size(), 1);
        r.prompts.messages.clear();
        QCOMPARE(r.log.lines(), expected);
        r.log.append(QStringLiteral("0,90000000 ё"));
        expected.append(QStringLiteral("0,90000000 ё"));
        saved("a measurement that could not be saved, then a line appended");
        r.log.clear();
        r.log.append(QStringLiteral("новый"));
        expected = QStringList{QStringLiteral("новый")};
        saved("a new log");
        QVERIFY(r.prompts.messages.isEmpty());
    }

    void saveWithoutFileNameDoesNothing()
    {
        // A fresh state has no file name. Both save and load then return without a message, and
        // load leaves the log as it was.
        Results r;
        r.log.setLines(SomeLog);
        r.file.save();
        r.file.load();
        QVERIFY(r.prompts.messages.isEmpty());
        QCOMPARE(r.log.lines(), SomeLog);
    }

    void failedSaveKeepsThePreviousFileAndTheLog()
    {
        SKIP_WITHOUT_FULL_DISK();
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("r.txt"));
        writeBytes(r.state.resultsFileName, "earlier\r\n");
        r.log.setLines(SomeLog);
        {
            const FullDisk full(16);
            r.file.save();
        }
        // The station's message first, then the file and the system's reason.
        QCOMPARE(r.prompts.messages.size(), 1);
        const QStringList message = r.prompts.messages.front().split(u'\n');
        QCOMPARE(message.front(), QStringLiteral("  Файл результатов саморазряда не удалось сохранить!"));
        QVERIFY(message.contains(QStringLiteral("Файл: ") + QDir::toNativeSeparators(r.state.resultsFileName)));
        QVERIFY(message.contains(QStringLiteral("Причина: File too large"))); // EFBIG, in the system's words
        QVERIFY(r.file.saveFailing());
        QCOMPARE(r.file.failureReason(), QStringLiteral("File too large"));
        QCOMPARE(contentOf(r.state.resultsFileName), QByteArray("earlier\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("r.txt")});
        QCOMPARE(r.log.lines(), SomeLog);

        r.file.save(); // the next save tries again with the whole log
        QCOMPARE(textfile::readLines(r.state.resultsFileName), std::optional<QStringList>(SomeLog));
        QCOMPARE(r.prompts.messages.size(), 1);
        QVERIFY(!r.file.saveFailing());
    }

    void saveIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("gone/r.txt"));
        r.log.setLines(SomeLog);
        r.file.save();
        QCOMPARE(r.prompts.messages.size(), 1);
        QVERIFY(r.prompts.messages.front().startsWith(ResultsFile::SaveFailedMessage + u'\n'));
        QCOMPARE(r.state.resultsFileName, dir.filePath(QStringLiteral("gone/r.txt")));
    }

    // The instrument offers a measurement it still holds with every frame: the saves
    // that keep failing are one episode and one message, until one succeeds.
    void oneMessageAnEpisode()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("gone/r.txt"));
        r.log.setLines(SomeLog);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.file.appendMeasurement(0.6L, 12.0), ResultsFile::Outcome::NotSaved);
        QCOMPARE(r.prompts.messages.size(), 1);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("gone"))));
        QCOMPARE(r.file.appendMeasurement(0.6L, 12.0), ResultsFile::Outcome::Logged);
        QVERIFY(!r.file.saveFailing());
        QVERIFY(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
        QCOMPARE(r.file.appendMeasurement(0.7L, 12.0), ResultsFile::Outcome::NotSaved);
        QCOMPARE(r.file.appendMeasurement(0.7L, 12.0), ResultsFile::Outcome::NotSaved);
        QCOMPARE(r.prompts.messages.size(), 2); // a new episode, its own message
        // Nothing to save once the name is gone (STOP): the episode is over.
        r.state.resultsFileName.clear();
        QVERIFY(!r.file.saveFailing());
    }

    // While the file does not save, "Файл..." moves the log as it stands to the file
    // chosen (no new log), and the measurement the instrument offers again follows it
    // once; a cancelled choice keeps the failing name, so nothing is acknowledged unkept.
    void anotherFileTakesTheWaitingMeasurements()
    {
        QTemporaryDir dir;
        Results r;
        const QString failing = dir.filePath(QStringLiteral("gone/r.txt"));
        r.state.resultsFileName = failing;
        r.log.setLines(SomeLog);
        QCOMPARE(r.file.appendMeasurement(0.6L, 12.0), ResultsFile::Outcome::NotSaved);
        QVERIFY(r.file.saveFailing());

        r.file.chooseFile(); // cancelled
        QCOMPARE(r.state.resultsFileName, failing);
        QCOMPARE(r.log.lines(), SomeLog);

        const QString other = dir.filePath(QStringLiteral("other.txt"));
        r.prompts.saveAnswers.append({other, 0});
        r.file.chooseFile();
        QCOMPARE(r.state.resultsFileName, other);
        QCOMPARE(r.state.newFileChosen, StationState::Flag(0)); // the test goes on; not a new one
        QVERIFY(!r.file.saveFailing());
        QCOMPARE(textfile::readLines(other), std::optional<QStringList>(SomeLog));
        QCOMPARE(r.file.appendMeasurement(0.6L, 12.0), ResultsFile::Outcome::Logged);
        QCOMPARE(r.file.appendMeasurement(0.6L, 12.0), ResultsFile::Outcome::AlreadyLogged);
        QCOMPARE(
            textfile::readLines(other), std::optional<QStringList>(SomeLog + QStringList{measurementLine(0.6L, 12.0)}));
        QCOMPARE(r.prompts.messages.size(), 1);
    }

    // Another file chosen that fails too is told of at once.
    void anotherFileThatFailsIsAnotherEpisode()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("gone/r.txt"));
        r.log.setLines(SomeLog);
        r.file.save();
        r.prompts.saveAnswers.append({dir.filePath(QStringLiteral("also/gone.txt")), 0});
        r.file.chooseFile();
        QCOMPARE(r.prompts.messages.size(), 2);
        QVERIFY(r.prompts.messages.last().contains(
            QDir::toNativeSeparators(dir.filePath(QStringLiteral("also/gone.txt")))));
        QVERIFY(r.file.saveFailing());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        const QStringList two{QStringLiteral("a"), QStringLiteral("b")};
        // A CR LF pair ends one line, not two, while a lone CR or LF ends a line as well.
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << two;
        QTest::newRow("LF only") << QByteArray("a\nb\n") << two;
        QTest::newRow("CR only") << QByteArray("a\rb\r") << two;
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << two;
        // An empty line in the middle is kept as an empty string, but the final line end does not
        // add one.
        QTest::newRow("empty lines kept")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("Windows-1251") << QByteArray("\xC2\xF0\xE5\xEC\xFF,\xF1\xF3\xF2.   U,\xC2\r\n")
                                      << QStringList{QStringLiteral("Время,сут.   U,В")};
    }

    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("r.txt"));
        writeBytes(r.state.resultsFileName, bytes);
        // This line must be gone after loading, even when the file is empty.
        r.log.setLines({QStringLiteral("replaced")});
        r.file.load();
        QCOMPARE(r.log.lines(), lines);
        QVERIFY(r.prompts.messages.isEmpty());
    }

    void loadOfMissingFileIsReportedAndTheNextSaveCreatesIt()
    {
        QTemporaryDir dir;
        Results r;
        r.state.resultsFileName = dir.filePath(QStringLiteral("r.txt"));
        r.file.load();
        QCOMPARE(
            r.prompts.messages, QStringList{QStringLiteral("  Не удалось загрузить файл результатов саморазряда!")});
        // A failed load leaves the log empty.
        QCOMPARE(r.log.lineCount(), 0);
        QCOMPARE(r.state.resultsFileName, dir.filePath(QStringLiteral("r.txt")));

        r.log.setLines(SomeLog);
        r.file.save();
        QCOMPARE(textfile::readLines(r.state.resultsFileName), std::optional<QStringList>(SomeLog));
        // There was no file to keep, so the save makes no backup. Folders are listed as well,
        // because something kept aside need not be a regular file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("r.txt")});
    }

    void unreadableFileIsKeptBeforeItIsOverwritten()
    {
        // A folder under the file's name cannot be read as a file, even by root.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        QVERIFY(QDir().mkpath(path));
        writeBytes(path + QStringLiteral("/inside"), "measurements");
        // The first backup name is already taken, so the unreadable item has to go to .1.bak and
        // this one must stay untouched.
        writeBytes(path + QStringLiteral(".bak"), "an earlier backup");
        Results r;
        r.state.resultsFileName = path;
        r.file.load();
        QCOMPARE(
            r.prompts.messages, QStringList{QStringLiteral("  Не удалось загрузить файл результатов саморазряда!")});

        r.log.setLines(SomeLog);
        r.file.save();
        // Still the one message from the load: keeping the old item aside is not reported.
        QCOMPARE(r.prompts.messages.size(), 1);
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(SomeLog));
        QCOMPARE(contentOf(path + QStringLiteral(".bak")), QByteArray("an earlier backup"));
        // The folder was kept with its contents, so the file inside is found under the new name.
        QCOMPARE(contentOf(path + QStringLiteral(".1.bak/inside")), QByteArray("measurements"));

        // Only the first save after the failed load keeps a copy.
        r.file.save();
        QVERIFY(!QFile::exists(path + QStringLiteral(".2.bak")));
    }

    // Too large to be a log, or no file at all: not loaded, and kept aside at the
    // first save, as an unreadable file is. Opening a FIFO never waits for a writer.
    void oddFileIsNotLoadedAndKept_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("past the size limit") << false;
        QTest::newRow("FIFO") << true;
    }

    void oddFileIsNotLoadedAndKept()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        if (fifo && !fifoUnavailableReason().isEmpty())
            QSKIP(qPrintable(fifoUnavailableReason()));
        if (fifo) {
            QVERIFY(makeFifo(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(ResultsFile::MaxFileBytes + 1)); // sparse: takes no room
        }
        Results r;
        r.state.resultsFileName = path;
        r.file.load();
        QCOMPARE(
            r.prompts.messages, QStringList{QStringLiteral("  Не удалось загрузить файл результатов саморазряда!")});
        QCOMPARE(r.log.lineCount(), 0);

        r.log.setLines(SomeLog);
        r.file.save();
        QCOMPARE(r.prompts.messages.size(), 1);
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(SomeLog));
        const QFileInfo kept(path + QStringLiteral(".bak"));
        QVERIFY(kept.exists() && kept.isFile() != fifo);
        if (!fifo)
            QCOMPARE(kept.size(), ResultsFile::MaxFileBytes + 1);
    }

    void backupNames_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("backup");
        QTest::newRow("none yet") << QStringList{} << "r.txt.bak";
        QTest::newRow("first taken") << QStringList{"r.txt.bak"} << "r.txt.1.bak";
        // The lowest free name wins: .1.bak is free although .2.bak exists.
        QTest::newRow("gap is used") << QStringList{"r.txt.bak", "r.txt.2.bak"} << "r.txt.1.bak";
    }

    void backupNames()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, backup);
        QTemporaryDir dir;
        for (const QString &name : existing)
            writeBytes(dir.filePath(name), "x");
        QCOMPARE(freeBackupName(dir.filePath(QStringLiteral("r.txt"))), dir.filePath(backup));
    }

    void choosingAFileStartsItEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        writeBytes(path, "an earlier test\r\n");
        Results r;
        // A log with lines and a file with content, so the checks below can tell that both were
        // emptied.
        r.log.setLines(SomeLog);
        r.prompts.saveAnswers = {{path, 0}};
        r.file.chooseFile();

        QCOMPARE(r.prompts.saveDialogs.size(), 1);
        const OperatorPrompts::SaveDialog &asked = r.prompts.saveDialogs.first();
        QCOMPARE(asked.title, QStringLiteral("Выбор файла для сохранения результатов"));
        QCOMPARE(asked.filter, QStringLiteral("Текстовые (*.txt)|*.txt"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("txt"));
        QVERIFY(asked.confirmOverwrite); // the platform asks before an existing file is chosen

        QCOMPARE(r.state.resultsFileName, path);
        QCOMPARE(r.log.lineCount(), 0);
        // The file exists and is empty. Had it been removed, contentOf would return its marker
        // instead.
        QCOMPARE(contentOf(path), QByteArray());
        QCOMPARE(r.state.newFileChosen, 1);
    }

    void cancellingClosesTheFileAndKeepsTheLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        writeBytes(path, "kept\r\n");
        Results r;
        r.state.resultsFileName = path;
        r.log.setLines(SomeLog);
        r.file.chooseFile(); // no answer scripted: cancel

        // Cancelling drops the name, so later saves write nothing, while the earlier file stays on
        // disk unchanged.
        QVERIFY(r.state.resultsFileName.isEmpty());
        QCOMPARE(r.log.lines(), SomeLog);
        QCOMPARE(contentOf(path), QByteArray("kept\r\n"));
        QCOMPARE(r.state.newFileChosen, 0);
    }

    void appendMeasurement_data()
    {
        QTest::addColumn<bool>("fileChosen");
        QTest::newRow("file chosen") << true;
        QTest::newRow("no file") << false;
    }

    void appendMeasurement()
    {
        QFETCH(bool, fileChosen);
        // appendMeasurement takes no locale here, and the line follows the default one. The test
        // switches the default to C to get a decimal point, and keeps the old one to restore.
        const QLocale saved;
        QLocale::setDefault(QLocale::c());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        Results r;
        r.state.resultsFileName = fileChosen ? path : QString();
        r.log.setLines(SomeLog);
        r.file.appendMeasurement(1.5L, 12.3456);
        // Restored before the comparisons, because a failed QCOMPARE leaves the function at once
        // and later tests would run with the wrong default.
        QLocale::setDefault(saved);

        // 1.5 is written with eight decimals and 12.3456 with three, giving 12.346. With no file
        // chosen, the measurement does not enter the log either.
        const QStringList expected = fileChosen ? SomeLog + QStringList{QStringLiteral("1.50000000 12.346")} : SomeLog;
        QCOMPARE(r.log.lines(), expected);
        QCOMPARE(QFile::exists(path), fileChosen);
        if (fileChosen)
            QCOMPARE(textfile::readLines(path), std::optional<QStringList>(expected));
    }
};

QTEST_GUILESS_MAIN(ResultsFileTest)
#include "tst_resultsfile.moc"
