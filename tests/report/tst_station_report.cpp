#include "report/report_fixture.h"
#include "support/SystemZone.h"

#include "results/ResultsLines.h"
#include "support/ProgramRun.h"

#include "base/TextFile.h"
#include "base/Version.h"

#include "support/FileNodes.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace reportfixture;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class StationReportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_program = builtProgram("src/station-report");
        if (m_program.isEmpty())
            QFAIL("build the station-report target first (STATION_BINARY_DIR names the build)");
        QVERIFY(m_folder.isValid());
        QStringList good = header(QStringLiteral("АКБ №1"), QStringLiteral("30.03.2024 22:00:00"));
        for (int i = 0; i < 100; ++i)
            good.append(line(i / 48.0, 12.6 - i * 0.001));
        writeResults(m_folder.path(), "good.txt", good);
        writeResults(m_folder.path(), "one.txt", {good[0], good[1], good[2], good[3], good[4]});
        writeResults(m_folder.path(), "foreign.txt", {QStringLiteral("Dear diary,"), QStringLiteral("nothing here.")});
        QVERIFY(writeBytes(m_folder.filePath("empty.txt"), {}));
        QVERIFY(writeBytes(m_folder.filePath("binary.txt"), QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)));
        QVERIFY(writeBytes(m_folder.filePath("utf8.txt"), textfile::joinLines(good).toUtf8()));
    }

    // Exit codes and the one line on standard error.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");

        QTest::newRow("help") << QStringList{"--help"} << 0 << "--csv";
        QTest::newRow("version") << QStringList{"--version"} << 0 << QString("station-report ") + StationVersion;
        QTest::newRow("all three") << QStringList{"@/good.txt", "--csv", "@/a.csv", "--json", "@/a.json", "--pdf",
                                          "@/a.pdf"}
                                   << 0 << "";
        QTest::newRow("an empty results file: a report that says so")
            << QStringList{"@/empty.txt", "--pdf", "@/e.pdf"} << 0 << "";
        QTest::newRow("one measurement") << QStringList{"@/one.txt", "--csv", "@/o.csv"} << 0 << "";
        QTest::newRow("UTF-8") << QStringList{"@/utf8.txt", "--json", "@/u.json"} << 0 << "";

        QTest::newRow("no arguments") << QStringList{} << 2 << "ровно один файл";
        QTest::newRow("unknown option") << QStringList{"@/good.txt", "--xml", "@/x.xml"} << 2 << "xml";
        QTest::newRow("option without its value") << QStringList{"@/good.txt", "--csv"} << 2 << "csv";
        QTest::newRow("two results files")
            << QStringList{"@/good.txt", "@/one.txt", "--csv", "@/t.csv"} << 2 << "ровно один файл";
        QTest::newRow("no output") << QStringList{"@/good.txt"} << 2 << "не задан ни один выходной файл";
        QTest::newRow("output over the results file")
            << QStringList{"@/good.txt", "--csv", "@/good.txt"} << 2 << "совпадает";
        QTest::newRow("one output twice")
            << QStringList{"@/good.txt", "--csv", "@/s.out", "--json", "@/./s.out"} << 2 << "совпадает";
        QTest::newRow("unknown locale") << QStringList{"@/good.txt", "--csv", "@/l.csv", "--locale", "xx_YY"} << 2
                                        << "неизвестный язык";
        QTest::newRow("unknown time zone")
            << QStringList{"@/good.txt", "--csv", "@/z.csv", "--time-zone", "Mars/Olympus"} << 2
            << "неизвестный часовой пояс";

        QTest::newRow("missing results file") << QStringList{"@/missing.txt", "--csv", "@/m.csv"} << 1
                                              << "Не удалось загрузить файл результатов саморазряда";
        QTest::newRow("a folder") << QStringList{"@", "--csv", "@/f.csv"} << 1
                                  << "Не удалось загрузить файл результатов саморазряда";
        QTest::newRow("binary") << QStringList{"@/binary.txt", "--csv", "@/b.csv"} << 1 << "двоичные данные";
        QTest::newRow("some other text") << QStringList{"@/foreign.txt", "--csv", "@/n.csv"} << 1
                                         << "нет ни заголовка, ни измерений";
        QTest::newRow("output cannot be written") << QStringList{"@/good.txt", "--pdf", "@/no/such/folder/r.pdf"} << 1
                                                  << "  Файл «" +
                QDir::toNativeSeparators(m_folder.filePath("no/such/folder/r.pdf")) + "» не удалось сохранить!";
    }

    void exitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        for (QString &argument : arguments)
            if (argument.startsWith(u'@'))
                argument = m_folder.path() + argument.mid(1);
        const QByteArray before = readBytes(m_folder.filePath("good.txt"));

        const ProgramRun run = runReport(arguments);
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0 && !arguments.contains("--help") && !arguments.contains("--version"))
            QCOMPARE(run.err, QString());
        if (exitCode != 0) {
            QVERIFY2(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1, qPrintable(run.err));
            QVERIFY2(run.err.contains(says), qPrintable(run.err));
        } else if (!says.isEmpty()) {
            QVERIFY2(run.out.contains(says), qPrintable(run.out));
        }
        // Whatever happens, the results file stays as it was, and nothing partial is left.
        QCOMPARE(readBytes(m_folder.filePath("good.txt")), before);
        for (int i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i].startsWith("--") && exitCode != 0 && arguments[i + 1] != arguments[0])
                QVERIFY2(!QFile::exists(arguments[i + 1]), qPrintable(arguments[i + 1]));
    }

    // A UTF-8 file re-saved by an editor keeps its Russian header.
    void readsAUtf8File()
    {
        const QString json = m_folder.filePath("utf8-object.json");
        QCOMPARE(runReport({m_folder.filePath("utf8.txt"), "--json", json}).exitCode, 0);
        const QJsonObject metadata = QJsonDocument::fromJson(readBytes(json)).object();
        QCOMPARE(metadata["object"].toString(), QStringLiteral("АКБ №1"));
        QCOMPARE(metadata["resultsFile"].toObject()["encoding"].toString(), QStringLiteral("UTF-8"));
    }

    // A server has no display, and nobody named a platform.
    void runsWithoutADisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        const QString pdf = m_folder.filePath("headless.pdf");
        const ProgramRun run = runReport({m_folder.filePath("good.txt"), "--pdf", pdf}, environment);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(readBytes(pdf).startsWith("%PDF-"));
    }

    // Without --time-zone the station's zone is the system's (TZ included where the
    // system takes it from there); with it, the one named.
    void takesItsZone_data()
    {
        QTest::addColumn<bool>("system");
        QTest::newRow("the system's") << true;
        QTest::newRow("--time-zone") << false;
    }
    void takesItsZone()
    {
        QFETCH(bool, system);
        if (system && !SystemZoneOverride::possible())
            QSKIP("the system's zone is Windows' own setting, not TZ");
        QStringList lines = header(QStringLiteral("А"), QStringLiteral("31.03.2024 01:30:00"));
        lines << line(0, 12.6) << line(1 / 24.0, 12.5);
        const QString results = writeResults(m_folder.path(), "spring.txt", lines);
        const QString csv = m_folder.filePath("spring.csv");
        QStringList arguments{results, "--csv", csv};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (system)
            environment.insert("TZ", "Europe/Berlin");
        else
            arguments << "--time-zone"
                      << "Europe/Berlin";
        QCOMPARE(runReport(arguments, environment).exitCode, 0);
        const QList<QByteArray> rows = readBytes(csv).split('\n');
        QVERIFY(rows.size() >= 3);
        QVERIFY2(rows[1].contains("2024-03-31T01:30:00.000+01:00"), rows[1].constData());
        QVERIFY2(rows[2].contains("2024-03-31T03:30:00.000+02:00"), rows[2].constData());
    }

    // A million lines: done, not a crash, every measurement in the CSV.
    void aMillionLines()
    {
        QByteArray bytes = textfile::encodeLines(header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00")));
        bytes.reserve(20'000'000);
        for (int i = 0; i < 1'000'000; ++i)
            bytes += textfile::encodeLines({line(i / 1440.0, 12.6 - i * 1e-6)});
        const QString results = m_folder.filePath("million.txt");
        QVERIFY(writeBytes(results, bytes));
        const QString csv = m_folder.filePath("million.csv");
        const QString pdf = m_folder.filePath("million.pdf");
        const ProgramRun run = runReport({results, "--csv", csv, "--pdf", pdf});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readBytes(csv).count('\n'), 1'000'001);
        QVERIFY(readBytes(pdf).startsWith("%PDF-"));
    }

    // `--csv /dev/null` as root replaced /dev/null. An output is written only over a
    // regular file; anything else is refused, named, and left as it was.
    void outputsOnlyOverRegularFiles_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("kind");
        for (const char *option : {"--csv", "--json", "--pdf"}) {
            for (const QString &kind : filenodes::refusedKinds())
                QTest::addRow("%s over a %s", option, qPrintable(kind)) << option << kind;
        }
    }

    void outputsOnlyOverRegularFiles()
    {
        QFETCH(QString, option);
        QFETCH(QString, kind);
        const QString path = m_folder.filePath(QStringLiteral("node-%1").arg(++m_nodes));
        const filenodes::Made made = filenodes::make(kind, path);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);
        const QString before = filenodes::kindAt(path);

        const ProgramRun run = runReport({m_folder.filePath("good.txt"), option, path});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("  Файл «" + path + "» не удалось сохранить! Причина: это "), qPrintable(run.err));
        QVERIFY2(run.err.contains("а не обычный файл; записывается только обычный файл"), qPrintable(run.err));
        QCOMPARE(filenodes::kindAt(path), before);
    }

    // A PDF onto a full disk was cut short (61,440 of 100,454 bytes) and reported done.
    // A disk of its own (a small tmpfs, as root), or a file-size limit where the test
    // may not mount: the write fails, exit 1 with why, and nothing is left behind.
    void fullDiskIsAFailure_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("tmpfs");
        for (const char *option : {"--csv", "--json", "--pdf"}) {
            QTest::addRow("%s onto a full tmpfs", option) << option << true;
            QTest::addRow("%s beyond the file size limit", option) << option << false;
        }
    }

    void fullDiskIsAFailure()
    {
#ifdef Q_OS_LINUX
        QFETCH(QString, option);
        QFETCH(bool, tmpfs);
        const QString folder = m_folder.filePath(QStringLiteral("full-%1").arg(++m_nodes));
        QVERIFY(QDir().mkpath(folder));
        if (tmpfs) {
            if (::geteuid() != 0)
                QSKIP("mounting a small tmpfs needs root; the file size limit rows stand in");
            if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=48k") != 0)
                QSKIP(qPrintable(QStringLiteral("no tmpfs here: %1").arg(qt_error_string(errno))));
        }
        const auto unmount = qScopeGuard([&] {
            if (tmpfs)
                ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        });
        QStringList left;
        if (tmpfs) {
            // Full to the last block, so that even the small JSON finds no room.
            QFile filler(QDir(folder).filePath("filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) > 0) { }
            left << "filler";
        }
        // Far more than the disk holds, whichever output it is.
        QStringList lines = header(QStringLiteral("АКБ №1"), QStringLiteral("30.03.2024 22:00:00"));
        for (int i = 0; i < 20000; ++i)
            lines.append(line(i / 480.0, 12.6 - i * 1e-5));
        const QString results = writeResults(m_folder.path(), "long.txt", lines);
        const QString output = QDir(folder).filePath("out" + option.mid(1));

        QProcess process;
        if (!tmpfs) {
            // As a full disk: writes past 256 bytes fail (EFBIG) instead of ending the program.
            process.setChildProcessModifier([] {
                const rlimit limit{256, 256};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN);
            });
        }
        process.start(m_program, {results, option, output});
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.startsWith("  Файл «" + output + "» не удалось сохранить! Причина: "), qPrintable(err));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), left);
#else
        QSKIP("a full disk is made with Linux's tmpfs or file size limit");
#endif
    }

    // A 1 GB results file took 5.9 GB and aborted: above the station's own cap it is
    // refused before it is read.
    void resultsFileAboveTheCapIsRefused()
    {
        const QString results = m_folder.filePath("huge.txt");
        QFile huge(results);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize((qint64(256) << 20) + 1)); // sparse
        huge.close();
        const ProgramRun run = runReport({results, "--csv", m_folder.filePath("huge.csv")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("слишком велик") && run.err.contains("256 МиБ"), qPrintable(run.err));
        QVERIFY(!QFile::exists(m_folder.filePath("huge.csv")));
        QFile::remove(results);
    }

private:
    ProgramRun runReport(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) const
    {
        ProgramSetup setup;
        setup.environment = environment;
        return runProgram(m_program, arguments, setup);
    }

    QString m_program;
    QTemporaryDir m_folder;
    int m_nodes = 0;
};

QTEST_GUILESS_MAIN(StationReportTest)
#include "tst_station_report.moc"
