#include "e2e/station_fixture.h"

#include "base/Version.h"
#include "panel/AccessCode.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace e2e;

namespace {

ProgramRun runTool(const QString &program, const QString &workingDirectory, const QStringList &arguments,
    const QByteArray &input = QByteArray())
{
    ProgramSetup setup;
    setup.workingDirectory = workingDirectory;
    setup.input = input;
    return runProgram(program, arguments, setup);
}

// Hidden files count too, so a stray dot file is noticed; without "." and ".." an untouched
// directory gives an empty list.
QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The command lines of the simulator and of station-access-code, seen from outside:
// the same conventions as the station's own.
class ToolCommandLinesTest : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the tests of this class, so a missing build gives one
    // clear message.
    void initTestCase()
    {
        if (simulatorExecutable().isEmpty() || accessCodeExecutable().isEmpty())
            QFAIL("build instrument-sim and station-access-code first (STATION_BINARY_DIR names the build)");
    }

    void answersWithoutTouchingAnyFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A bad simulator command line that was taken anyway would listen on a free port
        // until the test gives up; a bad access code command line would write the code it
        // is given on standard input.
        const QStringList free{"--address", "127.0.0.1", "--port", "0"};
        QTest::newRow("sim --help") << "instrument-sim" << QStringList{"--help"} << 0;
        QTest::newRow("sim --version") << "instrument-sim" << QStringList{"--version"} << 0;
        // The options before the bad one are valid, so the refusal can only come from "--turbo".
        // The rows below built on the same list work alike.
        QTest::newRow("sim, an unknown option") << "instrument-sim" << free + QStringList{"--turbo"} << 2;
        // Ports have 16 bits, so 65535 is the largest.
        QTest::newRow("sim, a value out of range") << "instrument-sim" << QStringList{"--port", "70000"} << 2;
        QTest::newRow("sim, a value missing") << "instrument-sim" << free + QStringList{"--speed"} << 2;
        QTest::newRow("sim, a stray argument") << "instrument-sim" << free + QStringList{"fast"} << 2;
        QTest::newRow("code --help") << "station-access-code" << QStringList{"--help"} << 0;
        QTest::newRow("code --version") << "station-access-code" << QStringList{"--version"} << 0;
        // "--dir cell" is in order by itself; the empty listing at the end also proves that "cell"
        // was not created before "--force" was refused.
        QTest::newRow("code, an unknown option")
            << "station-access-code" << QStringList{"--dir", "cell", "--force"} << 2;
        QTest::newRow("code, a negative code") << "station-access-code" << QStringList{"-5"} << 2;
        // Either code would do alone; neither may be picked silently.
        QTest::newRow("code, two codes") << "station-access-code" << QStringList{"4711", "4712"} << 2;
        QTest::newRow("code, --dir without a directory") << "station-access-code" << QStringList{"--dir"} << 2;
        QTest::newRow("code, --dir empty") << "station-access-code" << QStringList{"--dir", ""} << 2;
    }

    void answersWithoutTouchingAnyFile()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString executable = program == u"instrument-sim" ? simulatorExecutable() : accessCodeExecutable();
        const ProgramRun run = runTool(executable, dir.path(), arguments, "4711\n");
        QCOMPARE(run.exitCode, exitCode);
        const QString usage = QStringLiteral("Использование: ") + program;
        if (exitCode == 2) {
            QCOMPARE(run.out, QString());
            QVERIFY2(run.err.startsWith(program + QStringLiteral(": ")), qPrintable(run.err));
            QVERIFY2(run.err.contains(u'\n' + usage), qPrintable(run.err));
        } else if (arguments.contains(QStringLiteral("--help"))) {
            QVERIFY(run.out.startsWith(usage));
            QCOMPARE(run.err, QString());
        } else {
            QCOMPARE(run.out, program + u' ' + QLatin1StringView(StationVersion) + u'\n');
            QCOMPARE(run.err, QString());
        }
        QCOMPARE(entries(dir.path()), QStringList{});
    }

    // --dir names the station's directory, created when missing; the current one stays clean.
    void accessCodeGoesWhereTheStationKeepsItsFiles()
    {
        QTemporaryDir dir;
        const QString stationDir = dir.filePath(QStringLiteral("stations/cell 1"));
        const ProgramRun run = runTool(accessCodeExecutable(), dir.path(), {"--dir", stationDir}, "4711\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(entries(dir.path()), QStringList{"stations"});
        QCOMPARE(entries(stationDir), QStringList{AccessCode::FileName});
        const AccessCode code = AccessCode::load(stationDir + QStringLiteral("/AccessCode.cfg"));
        QTRY_COMPARE_WITH_TIMEOUT(code.check(QStringLiteral("4711")), std::optional<bool>(true), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(code.check(QStringLiteral("8093")), std::optional<bool>(false), 20000);
    }

    void accessCodeWithoutDirGoesToTheCurrentDirectory()
    {
        QTemporaryDir dir;
        const ProgramRun run = runTool(accessCodeExecutable(), dir.path(), {"4711"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(entries(dir.path()), QStringList{AccessCode::FileName});
    }

    // A code that is no code writes nothing and creates no directory.
    void aBadCodeTouchesNothing()
    {
        QTemporaryDir dir;
        const ProgramRun run = runTool(accessCodeExecutable(), dir.path(), {"--dir", "cell"}, "08093\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("ведущих нулей")));
        QCOMPARE(entries(dir.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(ToolCommandLinesTest)
#include "tst_tool_command_lines.moc"
