#include "base/SystemFile.h"
#include "station/EventJournal.h"
#include "support/Pipe.h"

#include "support/FileNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif
#include <unistd.h>

namespace {

QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The text after the time stamp.
QStringList texts(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines)
        result << line.section(u' ', 1);
    return result;
}

} // namespace

// station.log: one stamped line an event, in order, written off the caller's
// thread, capped, and never in the way when the disk is not.
class EventJournalTest : public QObject {
    Q_OBJECT

private slots:
    // Lines in the order recorded, each with its UTC time, in the file and on the
    // echo descriptor alike; a text with line breaks stays one line.
    void linesInOrderWithTheirTime()
    {
        QTemporaryDir dir;
        const QString echoPath = dir.filePath("stdout.txt");
        const int echo = systemfile::openForAppend(echoPath); // as standard output: bytes as they are
        QVERIFY(echo >= 0);
        QStringList recorded;
        {
            EventJournal journal(dir.path(), echo);
            connect(&journal, &EventJournal::recorded, this, [&](const QString &line) { recorded << line; });
            QCOMPARE(journal.path(), QDir(dir.path()).filePath("station.log"));
            for (int i = 0; i < 500; ++i)
                journal.record(QStringLiteral("событие %1").arg(i));
            journal.record(QStringLiteral("вывод:\nвторая строка\r\nтретья"));
            journal.flush();
            const QStringList lines = fileLines(journal.path());
            QCOMPARE(lines.size(), 501);
            QCOMPARE(lines, recorded);
            static const QRegularExpression stamp(
                QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "));
            for (const QString &line : lines)
                QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
            const QDateTime first = QDateTime::fromString(lines.first().section(u' ', 0, 0), Qt::ISODateWithMs);
            QVERIFY(qAbs(first.secsTo(QDateTime::currentDateTimeUtc())) < 60);
            QCOMPARE(texts(lines).mid(0, 3), QStringList({"событие 0", "событие 1", "событие 2"}));
            QCOMPARE(texts(lines).last(), QStringLiteral("вывод:\\nвторая строка\\nтретья"));
        }
        ::close(echo);
        QCOMPARE(fileLines(echoPath), recorded);

        // A journal opened again goes on after the lines already there.
        EventJournal again(dir.path());
        again.record(QStringLiteral("снова"));
        again.flush();
        QCOMPARE(fileLines(again.path()).size(), 502);
    }

    // Past the size limit the file becomes station.log.1, replacing the one before,
    // and nothing recorded is lost from the two.
    void rotatesAtTheLimit()
    {
        QTemporaryDir dir;
        EventJournal journal(dir.path(), -1, nullptr, {1000, 1});
        for (int i = 0; i < 100; ++i)
            journal.record(QStringLiteral("строка номер %1").arg(i, 3, 10, QLatin1Char('0')));
        journal.flush();
        const QStringList current = fileLines(journal.path());
        const QStringList previous = fileLines(journal.path() + ".1");
        QVERIFY(!previous.isEmpty());
        QVERIFY(QFileInfo(journal.path()).size() <= 1000);
        QVERIFY(QFileInfo(journal.path() + ".1").size() <= 1000);
        QVERIFY(QFileInfo(journal.path() + ".1").size() > 900);
        // The last lines, whole and in order; older ones went with the older file.
        const QStringList kept = texts(previous + current);
        QCOMPARE(kept.last(), QStringLiteral("строка номер 099"));
        for (int i = 1; i < kept.size(); ++i)
            QVERIFY(kept[i - 1] < kept[i]);
        QVERIFY(!QFile::exists(journal.path() + ".2"));
    }

    // A results file that cannot be saved wrote 303 lines a minute (2 MiB of journal
    // were 46 minutes of history): a line repeated right after itself is written
    // once, then once a minute with the count of its repeats.
    void repeatsAreFoldedIntoOneLineAMinute()
    {
        QTemporaryDir dir;
        const auto window = std::chrono::milliseconds(300);
        EventJournal journal(dir.path(), -1, nullptr, JournalLimits{}, EventJournal::RetryAfterFailure, window);
        const QString failed = QStringLiteral("файл результатов не удалось сохранить; измерение осталось в приборе");
        for (int i = 0; i < 50; ++i)
            journal.record(failed);
        journal.record(QStringLiteral("связь с прибором потеряна"));
        journal.flush();
        QCOMPARE(texts(fileLines(journal.path())),
            QStringList({failed, failed + " (повторов за минуту: 49)", "связь с прибором потеряна"}));

        // Still failing when the minute is over: its count then, and a new minute begins.
        for (int i = 0; i < 5; ++i)
            journal.record(failed);
        QTRY_COMPARE(texts(fileLines(journal.path())).size(), 5);
        for (int i = 0; i < 3; ++i)
            journal.record(failed);
        QTRY_COMPARE(texts(fileLines(journal.path())).size(), 6);
        QCOMPARE(texts(fileLines(journal.path())).mid(3),
            QStringList({failed, failed + " (повторов за минуту: 4)", failed + " (повторов за минуту: 3)"}));
    }

    // A command's escape codes went into the journal raw (a terminal showing the file
    // would obey them); every control character goes, line breaks become "\n".
    void controlCharactersAreStripped()
    {
        QTemporaryDir dir;
        EventJournal journal(dir.path());
        journal.record(QString::fromUtf8("\x1b[1;31mКРАСНЫЙ\x1b[0m \x1b]0;заголовок\x07окно\tзвонок\x07 "
                                         "\x1b"
                                         "cсброс\x7f\x01\u009b2Jконец\r\nвторая"));
        journal.flush();
        QCOMPARE(texts(fileLines(journal.path())), QStringList{"КРАСНЫЙ окно звонок сбросконец\\nвторая"});
        QCOMPARE(EventJournal::line(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC), "a\x1b[2Kb"),
            QStringLiteral("2024-03-01T08:00:00.000Z ab"));
    }

    // With more files kept each turn moves the older ones on by one, the oldest
    // beyond the count dropped: every line of the last files kept, in order.
    void rotatesThroughTheFilesKept()
    {
        QTemporaryDir dir;
        EventJournal journal(dir.path(), -1, nullptr, {1000, 3});
        for (int i = 0; i < 200; ++i)
            journal.record(QStringLiteral("строка номер %1").arg(i, 3, 10, QLatin1Char('0')));
        journal.flush();
        QStringList kept;
        for (const char *suffix : {".3", ".2", ".1", ""}) {
            const QString path = journal.path() + QLatin1String(suffix);
            QVERIFY2(QFileInfo(path).size() <= 1000, qPrintable(path));
            QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
            kept += texts(fileLines(path));
        }
        QVERIFY(!QFile::exists(journal.path() + ".4"));
        QCOMPARE(kept.last(), QStringLiteral("строка номер 199"));
        const int first = kept.first().section(u' ', 2).toInt();
        QVERIFY(first > 0); // the oldest went
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(kept[i], QStringLiteral("строка номер %1").arg(first + i, 3, 10, QLatin1Char('0')));
    }

    // Station.ini's [journal]: a missing file or key the default without a word, a
    // value out of range or not a number one line and the default.
    void limitsFromStationIni_data()
    {
        QTest::addColumn<QString>("section"); // empty: no Station.ini at all
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("keepFiles");
        QTest::addColumn<QStringList>("problems");
        const qint64 size = JournalLimits::DefaultMaxBytes;
        const int count = JournalLimits::DefaultKeepFiles;
        QTest::newRow("no file") << QString() << size << count << QStringList();
        QTest::newRow("no section") << "[alarms]\nenabled=true\n" << size << count << QStringList();
        QTest::newRow("both set") << "[journal]\nmax_bytes=200000\nkeep_files=40\n"
                                  << qint64(200000) << 40 << QStringList();
        QTest::newRow("too small") << "[journal]\nmax_bytes=1000\n"
                                   << size << count
                                   << QStringList{
                                          "Station.ini, [journal] max_bytes: 1000 меньше 65536; используется 8388608."};
        QTest::newRow("no files kept") << "[journal]\nkeep_files=0\n"
                                       << size << count
                                       << QStringList{
                                              "Station.ini, [journal] keep_files: 0 меньше 1; используется 12."};
        QTest::newRow("not a number")
            << "[journal]\nkeep_files=many\n"
            << size << count
            << QStringList{"Station.ini, [journal] keep_files: «many» не целое число; используется 12."};
        QTest::newRow("unknown key") << "[journal]\nmax_files=3\n"
                                     << size << count
                                     << QStringList{
                                            "Station.ini, [journal] max_files: неизвестный ключ; не используется."};
    }
    void limitsFromStationIni()
    {
        QFETCH(QString, section);
        QFETCH(qint64, maxBytes);
        QFETCH(int, keepFiles);
        QFETCH(QStringList, problems);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Station.ini");
        if (!section.isEmpty()) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(section.toUtf8());
        }
        const JournalLimits::Loaded loaded = JournalLimits::load(ini);
        QCOMPARE(loaded.limits.maxBytes, maxBytes);
        QCOMPARE(loaded.limits.keepFiles, keepFiles);
        QCOMPARE(loaded.problems, problems);
    }

    // Station.ini that is a FIFO or a device is never opened for the journal's limits
    // either: the defaults, at once (the other parts say why).
    void limitsFromAStationIniThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void limitsFromAStationIniThatIsNoFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Station.ini");
        const filenodes::Made made = filenodes::make(kind, ini);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);
        auto loading = std::async(std::launch::async, [&] { return JournalLimits::load(ini); });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            filenodes::releaseFifo(ini);
            loading.wait();
            QFAIL("Station.ini was waited for");
        }
        const JournalLimits::Loaded loaded = loading.get();
        QCOMPARE(loaded.limits.maxBytes, JournalLimits::DefaultMaxBytes);
        QCOMPARE(loaded.limits.keepFiles, JournalLimits::DefaultKeepFiles);
        QVERIFY(loaded.problems.isEmpty());
    }

    // The default keeps at least a year at one measurement a minute, a line of the
    // journal's longest for a measurement.
    void defaultKeepsAYear()
    {
        const QString line = QStringLiteral("2025-03-01T09:00:03.870Z измерение записано: запись 65535, "
                                            "12345,00000000 сут, 370,000 В\n");
        const qint64 year = qint64(line.toUtf8().size()) * 60 * 24 * 366;
        QVERIFY(JournalLimits::DefaultMaxBytes * JournalLimits::DefaultKeepFiles >= year);
    }

    void failureReportedOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("full disk") << "full";
        QTest::newRow("a device in its place") << "device";
        QTest::newRow("a FIFO in its place") << "fifo";
        QTest::newRow("missing folder") << "missing";
    }

    // A full disk, a FIFO or a device where the file should be (never opened for a
    // write: a FIFO would hold the writer, a device take the lines), or a folder
    // that is gone: recording goes on at once, the echo gets every line, the failure
    // is reported once, and once the file can be written again that is reported and
    // noted in it with the number of lines lost.
    void failureReportedOnce()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString folder = dir.path();
        const QString log = dir.filePath("station.log");
        if (kind == "full") {
            folder = dir.filePath("disk");
            QVERIFY(QDir().mkpath(folder));
#ifdef Q_OS_LINUX
            if (::geteuid() != 0 ||
                ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k") != 0)
#endif
                QSKIP("a full disk of the test's own is a small tmpfs, mounted as root");
            QFile filler(QDir(folder).filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            while (filler.write(QByteArray(4096, 'x')) > 0) { }
        } else if (kind == "device") {
            if (!QFileInfo::exists("/dev/full"))
                QSKIP("no /dev/full here");
            QVERIFY(QFile::link("/dev/full", log));
        } else if (kind == "fifo") {
            const filenodes::Made made = filenodes::make("fifo", log);
            if (made == filenodes::Made::NotHere)
                QSKIP(qPrintable(filenodes::notHereReason("fifo")));
            QCOMPARE(made, filenodes::Made::Yes);
        } else {
            folder = dir.filePath("gone");
        }
#ifdef Q_OS_LINUX
        const auto unmount = qScopeGuard([&] {
            if (kind == "full")
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        });
#endif
        const QString echoPath = dir.filePath("stdout.txt");
        const int echo = systemfile::openForAppend(echoPath); // as standard output: bytes as they are
        EventJournal journal(folder, echo, nullptr, {}, std::chrono::milliseconds(0));
        QSignalSpy problems(&journal, &EventJournal::problem);
        QSignalSpy recovered(&journal, &EventJournal::recovered);
        for (int i = 0; i < 50; ++i)
            journal.record(QStringLiteral("событие %1").arg(i));
        journal.flush();
        QTRY_COMPARE(problems.size(), 1);
        const QString problem = problems[0][0].toString();
        QVERIFY2(problem.contains(QStringLiteral("не удаётся записать")), qPrintable(problem));
        if (kind == "device" || kind == "fifo") {
            QVERIFY2(problem.contains(QStringLiteral("а не обычный файл")), qPrintable(problem));
            QCOMPARE(filenodes::kindAt(log), kind);
        }
        QCOMPARE(fileLines(echoPath).size(), 50);

        // The disk takes lines again.
        if (kind == "full")
            QVERIFY(QFile::remove(QDir(folder).filePath("filler")));
        else if (kind == "missing")
            QVERIFY(QDir().mkpath(folder));
        else
            QVERIFY(QFile::remove(log));
        journal.record(QStringLiteral("после"));
        journal.flush();
        QTRY_COMPARE(recovered.size(), 1);
        QCOMPARE(problems.size(), 1);
        const QStringList lines = texts(fileLines(journal.path()));
        QCOMPARE(lines.mid(lines.size() - 2),
            QStringList({QStringLiteral("после"), QStringLiteral("журнал снова записывается; не записано строк: 50")}));
        ::close(echo);
    }

    // Nobody reads the headless station's standard output: the journal stopped after
    // 64 KB and SIGTERM hung. Now the pipe loses lines, the journal none, and the
    // file says how many did not go out.
    void standardOutputNobodyReadsHoldsNothingUp()
    {
#ifndef Q_OS_UNIX
        QSKIP("a Windows pipe has no write that leaves it full at once: the echo writes whole lines there");
#else
        QTemporaryDir dir;
        int pipeEnds[2];
        QVERIFY(openPipe(pipeEnds));
        constexpr int Total = 20000;
        qsizetype echoed = 0;
        {
            EventJournal journal(dir.path(), pipeEnds[1], nullptr, JournalLimits{qint64(64) << 20, 1});
            for (int i = 0; i < Total; ++i)
                journal.record(QStringLiteral("строка %1 с текстом, который занимает место в канале").arg(i));
            journal.flush(); // returns: the writer never waits for the pipe
            ::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
            char buffer[65536];
            for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                echoed += QByteArray(buffer, got).count('\n');
        }
        const QStringList lines = texts(fileLines(dir.filePath("station.log")));
        QCOMPARE(lines.filter(QRegularExpression("^строка ")).size(), Total);
        QVERIFY(echoed > 0 && echoed < Total);
        QCOMPARE(lines.filter("стандартный вывод не принимает строки").size(), 1);
        QCOMPARE(lines.last(), QStringLiteral("на стандартный вывод не выведено строк: %1").arg(Total - echoed));
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
#endif
    }

    // The reader of standard output exits: the station died of SIGPIPE. Now the echo
    // ends, said once in the file, and the journal goes on.
    void standardOutputsReaderGoneEndsTheEcho()
    {
        QTemporaryDir dir;
        int pipeEnds[2];
        QVERIFY(openPipe(pipeEnds));
        {
            EventJournal journal(dir.path(), pipeEnds[1]);
            journal.record(QStringLiteral("первая"));
            journal.flush();
            ::close(pipeEnds[0]);
            for (int i = 0; i < 10; ++i)
                journal.record(QStringLiteral("после %1").arg(i));
            journal.flush();
        }
        const QStringList lines = texts(fileLines(dir.filePath("station.log")));
        QCOMPARE(lines.size(), 12);
        QCOMPARE(
            lines[2], QStringLiteral("стандартный вывод закрыт (его читатель вышел); строки пишутся только в журнал"));
        QCOMPARE(lines.last(), QStringLiteral("после 9"));
        ::close(pipeEnds[1]);
    }
};

QTEST_GUILESS_MAIN(EventJournalTest)
#include "tst_event_journal.moc"
