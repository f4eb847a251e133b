#include "base/FixedPoint.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

enum class Made { Yes, No, NotHere };

// A node of the kind named at `path`, links pointing into `dir`.
Made makeNode(const QString &kind, const QString &path, const QTemporaryDir &dir)
{
#ifdef Q_OS_UNIX
    const QString target = kind.startsWith(QLatin1String("link to ")) ? dir.filePath("target") : path;
    const QString what = kind.startsWith(QLatin1String("link to ")) ? kind.mid(8) : kind;
    const QByteArray native = QFile::encodeName(target);
    bool made = false;
    if (what == QLatin1String("file"))
        made = textfile::writeLines(target, {"line"});
    else if (what == QLatin1String("fifo"))
        made = ::mkfifo(native.constData(), 0600) == 0;
    else if (what == QLatin1String("directory"))
        made = QDir().mkdir(target);
    else if (what == QLatin1String("device"))
        return QFile::link(QStringLiteral("/dev/null"), path) ? Made::Yes : Made::No;
    else if (what == QLatin1String("own device")) {
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            return Made::NotHere; // needs root
        made = true;
    } else if (what == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(native.size()) >= sizeof address.sun_path)
            return Made::No;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        made = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd); // the node stays
    }
    return made && (target == path || QFile::link(target, path)) ? Made::Yes : Made::No;
#else
    Q_UNUSED(dir);
    return kind == QLatin1String("file") ? textfile::writeLines(path, {"line"}) ? Made::Yes : Made::No : Made::NotHere;
#endif
}

// Frees a reader that waits in open() for a writer of the FIFO.
void releaseFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

#ifdef Q_OS_UNIX
int permissionBits(const QString &path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

ino_t inodeOf(const QString &path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

constexpr uid_t Nobody = 65534; // the unprivileged user (and group) of Debian

// Gives the node to the user asOrdinaryUser() runs as, with these bits.
bool handToOrdinaryUser(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() == 0 && ::chown(native.constData(), Nobody, Nobody) != 0)
        return false;
    return ::chmod(native.constData(), mode) == 0;
}

// Runs `work` as an ordinary user: in a child process that drops root's rights
// when the test runs as root. Empty when the rights could not be dropped.
std::optional<bool> asOrdinaryUser(const std::function<bool()> &work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
#endif

// Every line end (CR LF, lone CR, lone LF) as CR LF, the last line ended too.
QByteArray withCrLf(const QByteArray &bytes)
{
    QByteArray result;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') {
            result.append(c);
            continue;
        }
        result.append("\r\n");
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\r') && !bytes.endsWith('\n'))
        result.append("\r\n");
    return result;
}

class TextTest : public QObject {
    Q_OBJECT

private slots:
    void fixedPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("significant");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        QTest::newRow("one decimal, comma") << 12.3456 << 1 << 10 << "ru_RU"
                                            << "12,3";
        QTest::newRow("three decimals, point") << 12.3456 << 3 << 10 << "C"
                                               << "12.346";
        QTest::newRow("no decimals") << 12.5 << 0 << 10 << "C"
                                     << "13";
        QTest::newRow("pads zeros") << 625.0 << 3 << 10 << "ru_RU"
                                    << "625,000";
        QTest::newRow("half up after 10 digits") << 0.12345678949 << 9 << 10 << "C"
                                                 << "0.123456790";
        QTest::newRow("10 digits cut before decimals") << 1234567.89151 << 4 << 10 << "C"
                                                       << "1234567.8920";
        QTest::newRow("carry into new digit") << 9.9996 << 3 << 10 << "C"
                                              << "10.000";
        QTest::newRow("negative") << -3.14159 << 2 << 10 << "ru_RU"
                                  << "-3,14";
        QTest::newRow("negative rounds to zero") << -0.0004 << 3 << 10 << "C"
                                                 << "0.000";
        QTest::newRow("zero") << 0.0 << 1 << 10 << "C"
                              << "0.0";
        QTest::newRow("small value") << 0.00012 << 5 << 10 << "C"
                                     << "0.00012";
        QTest::newRow("no group separators") << 1234567.0 << 1 << 10 << "ru_RU"
                                             << "1234567,0";
        QTest::newRow("ten integer digits stay fixed") << 9999999999.0 << 1 << 10 << "C"
                                                       << "9999999999.0";
        QTest::newRow("eleven integer digits go exponent") << 12345678901.0 << 1 << 10 << "C"
                                                           << "1.234567890E+10";
        QTest::newRow("days, 15 digits") << 1.5 << 8 << 15 << "ru_RU"
                                         << "1,50000000";
        QTest::newRow("days rounding") << 0.1234567891234 << 8 << 15 << "C"
                                       << "0.12345679";
        QTest::newRow("operating hours") << 38177.2822732800 << 1 << 15 << "C"
                                         << "38177.3";
    }

    void fixedPoint()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(int, significant);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(formatFixed(value, decimals, significant, QLocale(locale)), text);
    }

    void fixedPointUsesTheDefaultLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(formatFixed(1.25, 2), QStringLiteral("1,25"));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(formatFixed(1.25, 2), QStringLiteral("1.25"));
        QLocale::setDefault(saved);
    }

    void nonFiniteValues()
    {
        QCOMPARE(formatFixed(std::numeric_limits<double>::quiet_NaN(), 3), QStringLiteral("NAN"));
        QCOMPARE(formatFixed(-std::numeric_limits<double>::infinity(), 3), QStringLiteral("-INF"));
    }

    void windows1251RoundTrip()
    {
        const QString text = QStringLiteral("Саморазряд до 1В или 1ч ёЁ №");
        const QByteArray bytes = textfile::toWindows1251(text);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(quint8(bytes.at(0)), quint8(0xD1)); // С
        QCOMPARE(textfile::fromWindows1251(bytes), text);
    }

    // Every byte reads as the code page's converter reads it, in any company.
    void windows1251DecodesAsTheConverter()
    {
        QByteArray bytes;
        for (int round = 0; round < 3; ++round)
            for (int b = 255; b >= 0; --b)
                bytes.append(char(b)).append(char((b * 7 + round) & 0xFF));
        QStringDecoder converter("windows-1251");
        if (!converter.isValid())
            QSKIP("this Qt has no Windows-1251 converter to compare with");
        QCOMPARE(textfile::fromWindows1251(bytes), converter.decode(bytes));
        QCOMPARE(textfile::fromWindows1251(QByteArray()), QString());
    }

    void unmappableCharacterBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro kept, check mark not") << QStringLiteral("a€b✓c")
                                                   << QByteArray("a\x88"
                                                                 "b?c");
        QTest::newRow("ideograph") << QStringLiteral("中") << QByteArray("?");
        QTest::newRow("one character outside the plane") << QStringLiteral("a😀b") << QByteArray("a?b");
        QTest::newRow("lone surrogate") << (QString(QChar(0xD800)) + u'x') << QByteArray("?x");
        QTest::newRow("replacement character") << QStringLiteral("\uFFFD") << QByteArray("?");
        QTest::newRow("substitute control is a character") << QStringLiteral("a\x1A") << QByteArray("a\x1A");
    }

    void unmappableCharacterBecomesQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(textfile::toWindows1251(text), bytes);
        QCOMPARE(textfile::encodeLines({text}), bytes + "\r\n");
    }

    // Lines encoded onto the ones before read as the whole encoded at once.
    void linesAppendedEncodeAsTheWhole()
    {
        const QStringList lines{QStringLiteral("Объект: 😀😀"), QString(), QStringLiteral("1,5 ✓"), QStringLiteral("ё")};
        for (qsizetype before = 0; before <= lines.size(); ++before) {
            QByteArray bytes = textfile::encodeLines(lines.mid(0, before));
            textfile::appendEncodedLines(bytes, lines, before);
            QCOMPARE(bytes, textfile::encodeLines(lines));
        }
        QCOMPARE(textfile::encodeLines(lines), QByteArray("\xCE\xE1\xFA\xE5\xEA\xF2: ??\r\n\r\n1,5 ?\r\n\xB8\r\n"));
    }

    // Whatever bytes a file holds come back unchanged when it is rewritten.
    void everyByteRoundTrips()
    {
        QByteArray every;
        for (int byte = 0; byte < 256; ++byte)
            every.append(char(byte));
        const QString text = textfile::fromWindows1251(every);
        QCOMPARE(text.size(), every.size());
        QCOMPARE(text.at(0x98), QChar(0x98)); // the one byte without a letter keeps its place
        QCOMPARE(textfile::toWindows1251(text), every);
    }

    // The table is the code page's: where the system converter knows a byte, both agree.
    void agreesWithTheSystemConverter()
    {
        QStringDecoder system("windows-1251");
        if (!system.isValid())
            QSKIP("this Qt has no Windows-1251 converter to compare with");
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray one(1, char(byte));
            QCOMPARE(textfile::fromWindows1251(one), QString(system.decode(one)));
        }
    }

    void randomBytesRoundTrip()
    {
        QRandomGenerator generator(1251);
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QCOMPARE(textfile::toWindows1251(textfile::fromWindows1251(bytes)), bytes);

        // Through the files: only the line ends change, to CR LF.
        QTemporaryDir dir;
        const QString from = dir.filePath("from.txt");
        const QString to = dir.filePath("to.txt");
        QFile file(from);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const auto lines = textfile::readLines(from);
        QVERIFY(lines.has_value());
        QVERIFY(textfile::writeLines(to, *lines));
        QFile written(to);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), withCrLf(bytes));
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("lf only") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("cr only") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("no final end") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("empty lines kept") << "\r\n\r\nx\n\n" << QStringList{"", "", "x", ""};
        QTest::newRow("lf cr is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
        QTest::newRow("empty text") << "" << QStringList{};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(textfile::splitLines(text), lines);
        QCOMPARE(textfile::decodeLines(textfile::toWindows1251(text)), lines);
    }

    void joinEndsEveryLine()
    {
        QCOMPARE(textfile::joinLines({"a", "", "b"}), QStringLiteral("a\r\n\r\nb\r\n"));
        QCOMPARE(textfile::joinLines({}), QString());
    }

    void fileRoundTripIsByteExact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        QVERIFY(textfile::writeLines(path, {QStringLiteral("Объект: Б-1"), QString()}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xCE\xE1\xFA\xE5\xEA\xF2: \xC1-1\r\n\r\n"));
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>({QStringLiteral("Объект: Б-1"), QString()}));
    }

    void missingFileReadsAsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(!textfile::readLines(dir.filePath("none.txt")).has_value());
    }

    // Anything but a regular file is an open failure: a FIFO would block the open,
    // a device could feed bytes without end.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readable");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a regular file") << "link to file" << true;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a FIFO") << "link to fifo" << false;
        QTest::newRow("link to a character device") << "link to device" << false;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("socket") << "socket" << false;
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.bin");
        const Made made = makeNode(kind, path, dir);
        if (made == Made::NotHere)
            QSKIP("this kind of node cannot be made here");
        QVERIFY(made == Made::Yes);

        auto reading = std::async(std::launch::async, [path] { return textfile::readLines(path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            releaseFifo(path);
            reading.wait();
            QFAIL("the read waited for a writer");
        }
        const auto lines = reading.get();
        QCOMPARE(lines.has_value(), readable);
        if (readable)
            QCOMPARE(*lines, QStringList{"line"});
    }

    // Replacing a FIFO or a device (or, through a link, the node it names) is no
    // way to keep the operator's data: only a regular file or a new one is written.
    void writesOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("writable");
        QTest::newRow("regular file") << "file" << true;
        QTest::newRow("link to a regular file") << "link to file" << true;
        QTest::newRow("FIFO") << "fifo" << false;
        QTest::newRow("link to a FIFO") << "link to fifo" << false;
        QTest::newRow("link to a device node of its own") << "link to own device" << false;
        QTest::newRow("directory") << "directory" << false;
        QTest::newRow("socket") << "socket" << false;
    }

    void writesOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, writable);
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.bin");
        const Made made = makeNode(kind, path, dir);
        if (made == Made::NotHere)
            QSKIP("this kind of node cannot be made here");
        QVERIFY(made == Made::Yes);
        const QFileInfo before(path);
        const bool wasFile = before.isFile();

        QCOMPARE(textfile::writeLines(path, {"new"}), writable);
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isFile(), wasFile);
        if (writable)
            QCOMPARE(textfile::readLines(path), std::optional<QStringList>(QStringList{"new"}));
    }

    void sizeLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        QVERIFY(textfile::writeLines(path, {"12345678"})); // 10 bytes
        QCOMPARE(textfile::readLines(path, 10), std::optional<QStringList>(QStringList{"12345678"}));
        QVERIFY(!textfile::readLines(path, 9).has_value());

        // Refused by its size before a byte is read.
        QFile huge(dir.filePath("huge.txt"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(8) << 30));
        huge.close();
        QVERIFY(!textfile::readLines(huge.fileName()).has_value());
    }

    void writeIntoMissingFolderFails()
    {
        QTemporaryDir dir;
        QVERIFY(!textfile::writeLines(dir.filePath("missing/x.txt"), {"new"}));
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    }

#ifdef Q_OS_UNIX
    // The bits stay as the operator set them, whoever the station runs as (root
    // may replace a read-only file, and QSaveFile alone would make it 0644).
    void keepsPermissionBits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("read-only") << 0444;
        QTest::newRow("owner and group") << 0640;
        QTest::newRow("owner only") << 0600;
        QTest::newRow("everyone") << 0666;
    }

    void keepsPermissionBits()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("Settings.bin");
        QVERIFY(textfile::writeLines(path, {"old"}));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        const bool written = textfile::writeLines(path, {"new"});
        // Only root may replace a file its owner cannot write.
        QCOMPARE(written, ::geteuid() == 0 || (mode & 0200) != 0);
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(QStringList{written ? "new" : "old"}));
        QCOMPARE(permissionBits(path), mode);
    }

    // A writable file in a folder the user may not write: no temporary file can be
    // made beside it, so it is written in place, and only then. Root may write in
    // any folder, so the write runs as an ordinary user.
    void writesInPlaceOnlyWhereNoTemporaryFileCanBeMade_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("inPlace"); // the same file (inode) afterwards

        QTest::newRow("writable folder: replaced whole") << true << true << true << false;
        QTest::newRow("read-only folder: written in place") << false << true << true << true;
        QTest::newRow("read-only folder and file: kept") << false << false << false << true;
    }

    void writesInPlaceOnlyWhereNoTemporaryFileCanBeMade()
    {
        QFETCH(bool, folderWritable);
        QFETCH(bool, fileWritable);
        QFETCH(bool, written);
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.filePath("folder");
        const QString path = folder + "/results.txt";
        QVERIFY(QDir().mkdir(folder));
        const QStringList old{"an older and longer line", "and a second one"};
        QVERIFY(textfile::writeLines(path, old));
        QVERIFY(handToOrdinaryUser(path, fileWritable ? 0644 : 0444));
        QVERIFY(handToOrdinaryUser(folder, folderWritable ? 0755 : 0555));
        const ino_t before = inodeOf(path);

        const std::optional<bool> result = asOrdinaryUser([&] { return textfile::writeLines(path, {"new"}); });
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY2(result.has_value(), "could not become an ordinary user");
        QCOMPARE(*result, written);
        QCOMPARE(textfile::readLines(path), std::optional<QStringList>(written ? QStringList{"new"} : old));
        QCOMPARE(inodeOf(path) == before, inPlace);
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"results.txt"});
    }
#endif
};

QTEST_APPLESS_MAIN(TextTest)
#include "tst_text.moc"
