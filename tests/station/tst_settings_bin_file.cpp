#include "station/SettingsBinFile.h"

#include "base/TextFile.h"
#include "support/FakePrompts.h"
#include "support/Fifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(SettingsBin)

namespace {

const QStringList NewWindowLines{
    "",
    "0",
    "0",
    "1",
    "1",
    "2",
    "0",
    "0",
    "8421504",
    "65280",
    "",
    "1",
    "1",
    "1",
    "1",
    "1",
    "",
};

QByteArray crlf(const QStringList &lines)
{
    return textfile::encodeLines(lines);
}

// Every value away from the new window's, so each line's target shows.
SettingsBin everyValueChanged()
{
    SettingsBin v;
    v.serverAddress = "192.168.1.20";
    v.autoConnect = true;
    v.voltageRange = 3;
    v.endVoltage = "2,5";
    v.endTime = "1.5";
    v.endTimeUnit = 4;
    v.chartPoints = true;
    v.chartBackColour = 0xFFFFFF;
    v.chartGridColour = 0x123456;
    v.chartLineColour = 0xFF;
    v.resultsFileName = "C:\\Данные\\элемент 7.txt";
    v.page = 2;
    v.coefficientNoDivider = "625";
    v.coefficientDiv5 = "125,5";
    v.coefficientDiv25 = "25";
    v.coefficientDiv125 = "5";
    v.objectName = "Аккумулятор №3";
    return v;
}

} // namespace

class SettingsBinFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_previousDir;

    QString settingsPath() const { return m_dir.filePath("Settings.bin"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_previousDir = QDir::currentPath();
    }
    void init()
    {
        QFile::remove(settingsPath());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

    void linesFollowTheFileOrder()
    {
        QCOMPARE(settingsbin::settingsLines(SettingsBin{}), NewWindowLines);
        QCOMPARE(settingsbin::settingsLines(everyValueChanged()),
            QStringList({"192.168.1.20", "1", "3", "2,5", "1.5", "4", "1", "16777215", "1193046", "255",
                "C:\\Данные\\элемент 7.txt", "2", "625", "125,5", "25", "5", "Аккумулятор №3"}));
    }

    void linesReadBackToTheSameValues()
    {
        const SettingsBin values = everyValueChanged();
        const auto read = settingsbin::parseSettingsLines(settingsbin::settingsLines(values), SettingsBin{});
        QVERIFY(read.ok());
        QCOMPARE(read.values, values);
    }

    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint32>>("value");
        QTest::newRow("digits") << "5" << std::optional<qint32>(5);
        QTest::newRow("minus one") << "-1" << std::optional<qint32>(-1);
        QTest::newRow("blanks around") << "  12 " << std::optional<qint32>(12);
        QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
        QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
        QTest::newRow("past 32 bits") << "2147483648" << std::optional<qint32>();
        QTest::newRow("word") << "yes" << std::optional<qint32>();
        QTest::newRow("empty") << "" << std::optional<qint32>();
        QTest::newRow("lone minus") << "-" << std::optional<qint32>();
        QTest::newRow("plus sign") << "+5" << std::optional<qint32>();
        QTest::newRow("hex") << "0x10" << std::optional<qint32>();
        QTest::newRow("blank inside") << "1 2" << std::optional<qint32>();
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint32>, value);
        QCOMPARE(settingsbin::parseInteger(text), value);
    }

    void parseStopsAtTheFirstBadIntegerLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("failedLine");
        QStringList wordInLine9 = NewWindowLines;
        wordInLine9[8] = "grey";
        QStringList emptyPage = NewWindowLines;
        emptyPage[11] = "";
        QTest::newRow("empty file: line 2 missing") << QStringList() << 2;
        QTest::newRow("only the address") << QStringList{"10.0.0.1"} << 2;
        QTest::newRow("word in the grid colour") << wordInLine9 << 9;
        QTest::newRow("empty page line") << emptyPage << 12;
        QTest::newRow("sixteen lines") << NewWindowLines.mid(0, 16) << 0;
        QTest::newRow("extra lines ignored") << NewWindowLines + QStringList{"x", "y"} << 0;
    }
    void parseStopsAtTheFirstBadIntegerLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, failedLine);
        QCOMPARE(settingsbin::parseSettingsLines(lines, everyValueChanged()).failedLine, failedLine);
    }

    // The file on disk, what the operator is told, what the window gets and what
    // stands in the file afterwards.
    void load_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<SettingsBin>("expected");
        QTest::addColumn<std::optional<QByteArray>>("fileAfter"); // empty: unchanged

        const SettingsBin defaults;
        const SettingsBin changed = everyValueChanged();
        const QStringList changedLines = settingsbin::settingsLines(changed);

        // A first start is no fault: no box, the defaults written.
        QTest::newRow("no file") << std::optional<QByteArray>() << QStringList() << defaults
                                 << std::optional<QByteArray>(crlf(NewWindowLines));
        QTest::newRow("every line read") << std::optional<QByteArray>(crlf(changedLines)) << QStringList() << changed
                                         << std::optional<QByteArray>();

        SettingsBin noName = changed;
        noName.objectName.clear();
        QTest::newRow("16 lines, no Object name") << std::optional<QByteArray>(crlf(changedLines.mid(0, 16)))
                                                  << QStringList() << noName << std::optional<QByteArray>();

        QStringList word = changedLines;
        word[1] = "да";
        QTest::newRow("word in line 2, all values back to the defaults")
            << std::optional<QByteArray>(crlf(word)) << QStringList{SettingsBinFile::ReadFailedMessage} << defaults
            << std::optional<QByteArray>(crlf(NewWindowLines));

        QTest::newRow("empty file") << std::optional<QByteArray>(QByteArray())
                                    << QStringList{SettingsBinFile::ReadFailedMessage} << defaults
                                    << std::optional<QByteArray>(crlf(NewWindowLines));

        QStringList five = NewWindowLines;
        five[1] = "5";
        SettingsBin autoConnect;
        autoConnect.autoConnect = true;
        QTest::newRow("5 in line 2 checks the box")
            << std::optional<QByteArray>(crlf(five)) << QStringList() << autoConnect << std::optional<QByteArray>();

        QTest::newRow("LF line ends") << std::optional<QByteArray>(
                                             textfile::toWindows1251(changedLines.join('\n') + '\n'))
                                      << QStringList() << changed << std::optional<QByteArray>();
        QTest::newRow("CR line ends, no final end")
            << std::optional<QByteArray>(textfile::toWindows1251(changedLines.join('\r'))) << QStringList() << changed
            << std::optional<QByteArray>();

        QStringList longVoltage = NewWindowLines;
        longVoltage[3] = "12345,6789";
        SettingsBin longEnd;
        longEnd.endVoltage = "12345,6789";
        QTest::newRow("ten-character end voltage loads whole")
            << std::optional<QByteArray>(crlf(longVoltage)) << QStringList() << longEnd << std::optional<QByteArray>();

        QStringList outside = NewWindowLines;
        outside[2] = "9";
        outside[5] = "-1";
        SettingsBin noneSelected;
        noneSelected.voltageRange = 9;
        noneSelected.endTimeUnit = -1;
        QTest::newRow("indexes taken as they stand")
            << std::optional<QByteArray>(crlf(outside)) << QStringList() << noneSelected << std::optional<QByteArray>();
    }
    void load()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(QStringList, messages);
        QFETCH(SettingsBin, expected);
        QFETCH(std::optional<QByteArray>, fileAfter);

        if (file) {
            QFile out(settingsPath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(*file);
        }
        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        const SettingsBin loaded = settingsFile.load(SettingsBin{});

        QCOMPARE(prompts.messages, messages);
        QCOMPARE(loaded, expected);
        QCOMPARE(settingsFile.firstStart(), !file);
        QFile in(settingsPath());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), fileAfter ? *fileAfter : file.value_or(QByteArray()));
    }

    // Something stands under the name and cannot be read: the station's box, as ever.
    void fileThatCannotBeReadIsAFault()
    {
        if (const QString reason = fifoUnavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        QVERIFY(makeFifo(settingsPath()));
        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        QCOMPARE(settingsFile.load(SettingsBin{}), SettingsBin{});
        QVERIFY(!settingsFile.firstStart());
        QCOMPARE(prompts.messages.value(0), SettingsBinFile::OpenFailedMessage);
    }

    void savesToTheStartUpDirectoryAfterTheCurrentOneChanged()
    {
        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        settingsFile.load(SettingsBin{});
        QCOMPARE(settingsFile.path(), QDir::toNativeSeparators(settingsPath()));

        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        settingsFile.save(everyValueChanged());
        QVERIFY(!QFile::exists(elsewhere.filePath("Settings.bin")));
        QCOMPARE(textfile::readLines(settingsPath()), settingsbin::settingsLines(everyValueChanged()));
    }

    // A line far past a text field's 32,767 characters is kept whole, up to a
    // file of exactly the size limit; one byte more is no settings file.
    void longLinesUpToTheSizeLimit()
    {
        SettingsBin values = everyValueChanged();
        values.objectName.clear();
        const qint64 rest = crlf(settingsbin::settingsLines(values)).size();
        values.objectName = QString(SettingsBinFile::MaxFileBytes - rest, u'Ж');
        QCOMPARE(crlf(settingsbin::settingsLines(values)).size(), SettingsBinFile::MaxFileBytes);

        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        settingsFile.load(SettingsBin{});
        prompts.messages.clear();
        settingsFile.save(values);
        QCOMPARE(settingsFile.load(SettingsBin{}), values);

        values.objectName += u'ж';
        settingsFile.save(values);
        QCOMPARE(settingsFile.load(SettingsBin{}), SettingsBin{});
        QCOMPARE(prompts.messages, QStringList{SettingsBinFile::OpenFailedMessage});
        QCOMPARE(textfile::readLines(settingsPath()), NewWindowLines);
    }

    // Settings.bin that is no regular file is an open failure, and nothing takes
    // its place: a FIFO would block the start, a device would feed it without end.
    void notAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device node") << "device";
    }

    void notAFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(settingsPath());
        const QByteArray node = QFile::encodeName(m_dir.filePath("node"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else {
            if (::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0) // a source of zeros
                QSKIP("making a device node needs root");
            QVERIFY(QFile::link(m_dir.filePath("node"), settingsPath()));
        }
        const auto nodeKind = [&] {
            struct stat status { };
            return ::stat(path.constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
        };
        const auto kindBefore = nodeKind();

        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        auto loading = std::async(std::launch::async, [&] { return settingsFile.load(SettingsBin{}); });
        if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
            loading.wait();
            QFAIL("the load never came back");
        }
        QCOMPARE(loading.get(), SettingsBin{});
        QCOMPARE(
            prompts.messages, QStringList({SettingsBinFile::OpenFailedMessage, SettingsBinFile::WriteFailedMessage}));
        QCOMPARE(nodeKind(), kindBefore);
        QFile::remove(settingsPath());
        QFile::remove(m_dir.filePath("node"));
#else
        QSKIP("FIFOs and device nodes are POSIX file kinds");
#endif
    }

    void writeFailureIsReportedAndTheFileKept()
    {
        // A directory in the file's place: the file cannot be replaced.
        QVERIFY(QDir(m_dir.path()).mkdir("Settings.bin"));
        FakePrompts prompts;
        SettingsBinFile settingsFile(prompts);
        settingsFile.load(SettingsBin{});
        QCOMPARE(
            prompts.messages, QStringList({SettingsBinFile::OpenFailedMessage, SettingsBinFile::WriteFailedMessage}));
        QVERIFY(QDir(settingsPath()).exists());
        QVERIFY(QDir(m_dir.path()).rmdir("Settings.bin"));
    }
};

QTEST_GUILESS_MAIN(SettingsBinFileTest)
#include "tst_settings_bin_file.moc"
