#include "EventJournal.h"

#include "OutputEcho.h"

#include "base/AtomicFile.h"
#include "base/IniFile.h"
#include "base/SystemFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const WriteFailed =
    QT_TRANSLATE_NOOP("EventJournal", "Журнал событий %1 не удаётся записать (%2); станция работает без него.");
const char *const RotationFailed =
    QT_TRANSLATE_NOOP("EventJournal", "Журнал событий %1 не удаётся сменить (%2); он растёт дальше.");

// Every event stays one line of plain text, whatever a text brought with it (a
// command's output): line breaks become "\n", a terminal's escape sequences and
// every other control character go, so that reading the journal in a terminal
// shows what was written and does nothing else.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(u'\n', QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\n"));
    text.replace(u'\t', u' ');
    static const QRegularExpression sequences(
        QStringLiteral("\\x{1B}\\[[0-?]*[ -/]*[@-~]" // CSI: colours, cursor moves
                       "|\\x{1B}\\][^\\x{07}\\x{1B}]*(?:\\x{07}|\\x{1B}\\\\)?" // OSC: titles, links
                       "|\\x{1B}[ -/]*[0-~]" // any other escape
                       "|\\x{9B}[0-?]*[ -/]*[@-~]")); // CSI in one C1 character
    if (text.contains(QChar(0x1B)) || text.contains(QChar(0x9B)))
        text.remove(sequences);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u < 0xA0);
    });
    return text;
}

bool writeAll(int descriptor, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t done = ::write(descriptor, data, std::size_t(size));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

JournalLimits::Loaded JournalLimits::load(const QString &iniPath)
{
    Loaded result;
    // Read as every other part reads Station.ini: a FIFO or a device there is never
    // opened, and what cannot be read is said by those parts; the defaults here.
    IniFile ini(iniPath);
    if (!ini.exists() || !ini.readable())
        return result;
    QSettings &file = ini.settings();
    file.beginGroup(QStringLiteral("journal"));
    const auto read = [&](const char *key, qint64 lowest, qint64 highest, qint64 fallback) -> qint64 {
        const QString name = QLatin1String(key);
        if (!file.contains(name))
            return fallback;
        const QString text = file.value(name).toString().trimmed();
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        QString why;
        if (!ok)
            why = QStringLiteral("«%1» не целое число").arg(text);
        else if (value < lowest)
            why = QStringLiteral("%1 меньше %2").arg(value).arg(lowest);
        else if (value > highest)
            why = QStringLiteral("%1 больше %2").arg(value).arg(highest);
        if (why.isEmpty())
            return value;
        result.problems.append(
            QStringLiteral("Station.ini, [journal] %1: %2; используется %3.").arg(name, why).arg(fallback));
        return fallback;
    };
    result.limits.maxBytes = read("max_bytes", SmallestMaxBytes, LargestMaxBytes, DefaultMaxBytes);
    result.limits.keepFiles = int(read("keep_files", 1, LargestKeepFiles, DefaultKeepFiles));
    for (const QString &key : file.childKeys()) {
        if (key != QLatin1String("max_bytes") && key != QLatin1String("keep_files"))
            result.problems.append(
                QStringLiteral("Station.ini, [journal] %1: неизвестный ключ; не используется.").arg(key));
    }
    return result;
}

EventJournal::EventJournal(const QString &directory, int echoDescriptor, QObject *parent, JournalLimits limits,
    std::chrono::milliseconds retryAfterFailure, std::chrono::milliseconds foldWindow)
    : QObject(parent),
      m_path(QDir(directory).filePath(QLatin1String(FileName))),
      m_sizeLimit(limits.maxBytes),
      m_keepFiles(qMax(1, limits.keepFiles)),
      m_retryAfterFailure(retryAfterFailure),
      m_echoOut(std::make_unique<OutputEcho>(echoDescriptor)),
      m_foldWindow(foldWindow)
{
    m_foldTimer.setSingleShot(true);
    // A minute of repeats is written when it is over, also when nothing else comes;
    // the next repeat begins the next minute.
    connect(&m_foldTimer, &QTimer::timeout, this, [this] {
        endFold();
        m_foldStart = std::chrono::steady_clock::now();
    });
    m_writer = std::thread([this] { writerLoop(); });
}

EventJournal::~EventJournal()
{
    endFold();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
    if (const auto lost = m_echoOut->finalReport())
        writeToFile((line(QDateTime::currentDateTimeUtc(), *lost) + u'\n').toUtf8());
    if (m_file >= 0)
        ::close(m_file);
}

QString EventJournal::line(const QDateTime &utc, const QString &text)
{
    return utc.toUTC().toString(Qt::ISODateWithMs) + u' ' + oneLine(text);
}

void EventJournal::record(const QString &text)
{
    // The same line again and again (a results file that cannot be saved, retried by
    // the instrument several times a second) is written once a minute with a count.
    const auto now = std::chrono::steady_clock::now();
    if (text == m_foldText && now - m_foldStart < m_foldWindow) {
        if (m_foldCount++ == 0)
            m_foldTimer.start(int(std::chrono::duration_cast<std::chrono::milliseconds>(m_foldWindow).count()));
        return;
    }
    endFold();
    m_foldText = text;
    m_foldStart = now;
    queue(text);
}

void EventJournal::endFold()
{
    m_foldTimer.stop();
    const qint64 repeats = std::exchange(m_foldCount, 0);
    if (repeats > 0)
        queue(QStringLiteral("%1 (повторов за минуту: %2)").arg(m_foldText).arg(repeats));
}

void EventJournal::queue(const QString &text)
{
    const QString stamped = line(QDateTime::currentDateTimeUtc(), text);
    QByteArray bytes = stamped.toUtf8();
    bytes.append('\n');
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.size() >= QueueLimit) {
            ++m_dropped;
        } else {
            m_queue.push_back(std::move(bytes));
            ++m_queued;
        }
    }
    m_wake.notify_one();
    emit recorded(stamped);
}

void EventJournal::flush()
{
    endFold();
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queued;
    m_idle.wait(lock, [&] { return m_written >= target; });
}

void EventJournal::writerLoop()
{
    OutputEcho::quietBrokenPipeOnThisThread();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty() && m_stopping)
            return;
        std::deque<QByteArray> batch;
        batch.swap(m_queue);
        const std::size_t dropped = std::exchange(m_dropped, 0);
        lock.unlock();
        if (dropped > 0) {
            const QString text = QStringLiteral("журнал не успевал: пропущено строк: %1").arg(dropped);
            batch.push_back((line(QDateTime::currentDateTimeUtc(), text) + u'\n').toUtf8());
        }
        const std::size_t lines = batch.size() - (dropped > 0 ? 1 : 0);
        writeBatch(batch);
        lock.lock();
        m_written += lines;
        m_idle.notify_all();
    }
}

void EventJournal::writeBatch(std::deque<QByteArray> &batch)
{
    for (const QByteArray &bytes : batch) {
        const std::optional<QString> echoNote = m_echoOut->write(bytes);
        writeToFile(bytes);
        // What became of standard output goes to the file alone.
        if (echoNote)
            writeToFile((line(QDateTime::currentDateTimeUtc(), *echoNote) + u'\n').toUtf8());
    }
}

void EventJournal::writeToFile(const QByteArray &bytes)
{
    // After a failure the file waits a while: near a full disk a short line fits
    // where a long one did not, and the file would flip between the two.
    if (m_failing && std::chrono::steady_clock::now() < m_retryAt) {
        ++m_lostLines;
        return;
    }
    if (m_file >= 0 && m_fileSize > 0 && m_fileSize + bytes.size() > m_sizeLimit)
        rotate();
    if (m_file < 0 && !openFile()) {
        ++m_lostLines;
        return;
    }
    if (!writeAll(m_file, bytes.constData(), bytes.size())) {
        const QString why = systemError();
        // A line cut short by a full disk must not run into the next one.
        [[maybe_unused]] const int cut = ::ftruncate(m_file, m_fileSize);
        ::close(m_file);
        m_file = -1;
        ++m_lostLines;
        report(true, why);
        return;
    }
    m_fileSize += bytes.size();
    if (m_failing) {
        const std::size_t lost = std::exchange(m_lostLines, 0);
        report(false, QString());
        const QString text = QStringLiteral("журнал снова записывается; не записано строк: %1").arg(lost);
        const QByteArray note = (line(QDateTime::currentDateTimeUtc(), text) + u'\n').toUtf8();
        if (writeAll(m_file, note.constData(), note.size()))
            m_fileSize += note.size();
    }
}

bool EventJournal::openFile()
{
    // Only a regular file is written: a FIFO in its place would hold the writer in
    // open(), a device would take the lines away. Looked at before the open and
    // again on the open descriptor, which never waits.
    if (const auto notRegular = notRegularFileError(m_path)) {
        report(true, notRegular->reason());
        return false;
    }
    m_file = systemfile::openForAppend(m_path);
    if (m_file < 0) {
        report(true, systemError());
        return false;
    }
    struct stat status { };
    if (::fstat(m_file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_file);
        m_file = -1;
        report(true, QStringLiteral("это не обычный файл; записывается только обычный файл"));
        return false;
    }
    m_fileSize = qint64(status.st_size);
    return true;
}

// The full file becomes station.log.1, the one before .2, and so on; the oldest
// beyond the count is replaced. Only renames, oldest first: a crash between two
// leaves every line in some file (at worst a number skipped, which the next turn
// fills). Where the file cannot be renamed (a folder the station may not write in)
// it grows on: a line lost is worse than a file too long.
void EventJournal::rotate()
{
    const auto numbered = [this](int n) { return m_path + u'.' + QString::number(n); };
    for (int n = m_keepFiles - 1; n >= 1; --n) {
        const QString from = numbered(n);
        if (QFileInfo::exists(from))
            systemfile::replaceWith(from, numbered(n + 1));
    }
    if (!systemfile::replaceWith(m_path, numbered(1))) {
        if (!m_rotationReported) {
            m_rotationReported = true;
            QMetaObject::invokeMethod(
                this,
                [this, path = QDir::toNativeSeparators(m_path), why = systemError()] {
                    emitProblem(RotationFailed, path, why);
                },
                Qt::QueuedConnection);
        }
        m_sizeLimit = std::numeric_limits<qint64>::max();
        return;
    }
    ::close(m_file);
    m_file = -1;
}

void EventJournal::report(bool failing, const QString &why)
{
    if (failing)
        m_retryAt = std::chrono::steady_clock::now() + m_retryAfterFailure;
    if (failing == m_failing)
        return;
    m_failing = failing;
    // Once each: the operator hears that the journal stopped and that it goes on.
    const bool first = !std::exchange(failing ? m_failureReported : m_recoveryReported, true);
    if (!first)
        return;
    const QString path = QDir::toNativeSeparators(m_path);
    if (failing) {
        QMetaObject::invokeMethod(
            this, [this, path, why] { emitProblem(WriteFailed, path, why); }, Qt::QueuedConnection);
        return;
    }
    const QString text = QStringLiteral("Журнал событий %1 снова записывается.").arg(path);
    QMetaObject::invokeMethod(
        this, [this, text] { emit recovered(text); }, Qt::QueuedConnection);
}

// Run on the thread the journal belongs to, not the writer's: the journal takes the
// Russian text, the window the one in its language.
void EventJournal::emitProblem(const char *source, const QString &path, const QString &why)
{
    emit problem(
        QString::fromUtf8(source).arg(path, why), QCoreApplication::translate("EventJournal", source).arg(path, why));
}
