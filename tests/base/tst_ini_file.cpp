#include "base/IniFile.h"

#include "support/FileNodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void setAnalysisWindow(QSettings &settings)
{
    settings.setValue(QStringLiteral("Analysis/Window"), QStringLiteral("hours"));
}

} // namespace

// Station.ini is read as the station's other files are read and written as they are
// written: never by QSettings over whatever the path names.
class IniFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init() { m_path = m_dir.filePath(QStringLiteral("Station-%1.ini").arg(++m_round)); }

    // What QSettings would have written, byte for byte: the format stays QSettings'.
    void writesWhatQSettingsWrites()
    {
        const QByteArray start = "; a comment\n[alarms]\nalarm_command=/bin/a, \"b, c\"\nlink_lost_minutes=1,5\n"
                                 "[station]\nname=Стенд 3\n";
        QVERIFY(writeBytes(m_path, start));
        const QString reference = m_path + QStringLiteral(".qsettings");
        QVERIFY(writeBytes(reference, start));
        const auto change = [](QSettings &settings) {
            settings.setValue(QStringLiteral("Analysis/PassLimit"), QStringLiteral("2.5"));
            settings.setValue(QStringLiteral("station/name"), QStringLiteral("Стенд «4»; новый"));
            settings.setValue(QStringLiteral("language"), QStringLiteral("en"));
        };
        {
            QSettings direct(reference, QSettings::IniFormat);
            change(direct);
        }
        QString error;
        QVERIFY2(IniFile::update(m_path, change, &error), qPrintable(error));
        QCOMPARE(readBytes(m_path), readBytes(reference));

        IniFile file(m_path);
        QVERIFY(file.exists());
        QVERIFY(file.readable());
        QCOMPARE(file.settings().value(QStringLiteral("station/name")).toString(), QStringLiteral("Стенд «4»; новый"));
        QCOMPARE(file.settings().value(QStringLiteral("alarms/alarm_command")).toStringList(),
            QStringList({"/bin/a", "b, c"}));
    }

    void missingFileIsMadeAndNothingChangedIsNotWritten()
    {
        IniFile missing(m_path);
        QVERIFY(!missing.exists());
        QVERIFY(missing.readable());
        QVERIFY(missing.problem().isEmpty());
        QVERIFY(IniFile::update(m_path, [](QSettings &) {}));
        QVERIFY(!QFileInfo::exists(m_path));

        QVERIFY(IniFile::update(m_path, setAnalysisWindow));
        QVERIFY(QFileInfo::exists(m_path));
        const QDateTime written = QFileInfo(m_path).lastModified();
        const QDateTime changed = QFileInfo(m_path).fileTime(QFileDevice::FileMetadataChangeTime);
        QVERIFY(IniFile::update(m_path, setAnalysisWindow));
        QCOMPARE(QFileInfo(m_path).lastModified(), written);
        QCOMPARE(QFileInfo(m_path).fileTime(QFileDevice::FileMetadataChangeTime), changed);
    }

    // A FIFO in the file's place would hang the reader in open() (also the window, the
    // headless station and station-report --list); a device would feed it without end.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("link to a file") << "link to file" << true;
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << kind << false;
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        const filenodes::Made made = filenodes::make(kind, m_path);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);

        auto reading = std::async(std::launch::async, [this] {
            IniFile file(m_path);
            return std::pair(file.readable(), file.problem());
        });
        if (reading.wait_for(10s) != std::future_status::ready) {
            filenodes::releaseFifo(m_path);
            reading.wait();
            QFAIL("the read waited for a writer");
        }
        const auto [wasReadable, problem] = reading.get();
        QCOMPARE(wasReadable, readable);
        if (!readable) {
            QVERIFY2(problem.startsWith("«" + m_path + "» не прочитан: это "), qPrintable(problem));
            QVERIFY2(problem.contains("а не обычный файл"), qPrintable(problem));
        }
    }

    // A gigabyte named Station.ini is no preferences file: refused by its size, at once.
    void tooLargeIsRefusedUnread()
    {
        QFile huge(m_path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(2) << 30)); // sparse
        huge.close();
        IniFile file(m_path);
        QVERIFY(!file.readable());
        QVERIFY2(file.problem().contains("больше 1048576 байт"), qPrintable(file.problem()));
        QString error;
        QVERIFY(!IniFile::update(m_path, setAnalysisWindow, &error));
        QVERIFY2(error.contains("не перезаписывается"), qPrintable(error));
        QCOMPARE(QFileInfo(m_path).size(), qint64(2) << 30);
    }

    // QSettings wrote a symbolic link to /dev/zero or a device as a 58-byte file.
    void writesOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << "link to file";
        for (const QString &kind : filenodes::refusedKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    void writesOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        const filenodes::Made made = filenodes::make(kind, m_path);
        if (made == filenodes::Made::NotHere)
            QSKIP(qPrintable(filenodes::notHereReason(kind)));
        QCOMPARE(made, filenodes::Made::Yes);
        if (kind == "link to file")
            QVERIFY(writeBytes(m_path + ".target", "[station]\nname=A\n"));
        const QString kindBefore = filenodes::kindAt(m_path);
        const bool wasLink = QFileInfo(m_path).isSymLink();

        QString error;
        auto writing = std::async(
            std::launch::async, [this, &error] { return IniFile::update(m_path, setAnalysisWindow, &error); });
        if (writing.wait_for(10s) != std::future_status::ready) {
            filenodes::releaseFifo(m_path);
            writing.wait();
            QFAIL("the write waited for a reader");
        }
        const bool written = writing.get();
        QCOMPARE(written, kind == "link to file");
        QCOMPARE(filenodes::kindAt(m_path), kindBefore);
        QCOMPARE(QFileInfo(m_path).isSymLink(), wasLink);
        if (written) {
            QVERIFY(readBytes(m_path + ".target").contains("Window=hours"));
        } else {
            QVERIFY2(error.startsWith("«" + m_path + "»"), qPrintable(error));
            QVERIFY2(error.contains("не перезаписывается"), qPrintable(error));
        }
    }

#ifdef Q_OS_UNIX
    // A lock file beside Station.ini that names a live process kept QSettings waiting
    // until the lock went stale (35 s at start). The station takes no such lock.
    void staleLockFileHoldsNothingUp()
    {
        QVERIFY(writeBytes(m_path, "[Analysis]\nWindow=days\n"));
        const QByteArray lock =
            QByteArray::number(qint64(::getpid())) + "\nstation\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        QVERIFY(writeBytes(m_path + ".lock", lock));
        auto work = std::async(std::launch::async, [this] {
            IniFile file(m_path);
            const bool read = file.settings().value("Analysis/Window").toString() == "days";
            return read && IniFile::update(m_path, setAnalysisWindow);
        });
        QVERIFY2(work.wait_for(10s) == std::future_status::ready, "waited for the lock file");
        QVERIFY(work.get());
        QCOMPARE(readBytes(m_path + ".lock"), lock);
        QVERIFY(readBytes(m_path).contains("Window=hours"));
    }
#endif

    // Two writers of one file in one process (the analysis and the alarms have one
    // each) keep each other's keys.
    void concurrentUpdatesKeepEveryKey()
    {
        constexpr int Keys = 40;
        std::thread other([this] {
            for (int i = 0; i < Keys; ++i)
                IniFile::update(m_path, [i](QSettings &s) { s.setValue(QStringLiteral("a/k%1").arg(i), i); });
        });
        for (int i = 0; i < Keys; ++i)
            IniFile::update(m_path, [i](QSettings &s) { s.setValue(QStringLiteral("b/k%1").arg(i), i); });
        other.join();
        IniFile file(m_path);
        for (int i = 0; i < Keys; ++i) {
            QCOMPARE(file.settings().value(QStringLiteral("a/k%1").arg(i)).toInt(), i);
            QCOMPARE(file.settings().value(QStringLiteral("b/k%1").arg(i)).toInt(), i);
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_round = 0;
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "tst_ini_file.moc"
