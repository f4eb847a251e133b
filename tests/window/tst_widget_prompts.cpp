#include "window/WidgetPrompts.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The names of the files opened inside one folder while it lives (inotify).
class FileOpenings {
public:
    explicit FileOpenings(const QString &folder)
    {
        m_descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_descriptor >= 0)
            m_watch = inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~FileOpenings()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    bool watching() const { return m_watch >= 0; }

    QStringList names()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // The folder's own listing is an opening without a name.
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    m_names.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_descriptor = -1;
    int m_watch = -1;
    QStringList m_names;
};

} // namespace

class WidgetPromptsTest : public QObject {
    Q_OBJECT

private slots:
    // A folder holding a named pipe and files whose names tell nothing of their
    // type: the dialog lists them all without opening one, and closes at once.
    void saveDialogNeverOpensTheFilesItLists()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(mkfifo(QFile::encodeName(folder.filePath("pipe")).constData(), 0600) == 0);
        for (const char *name : {"readings", "cell.txt", "kmsg"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n\x89PNG\r\n", 15);
        }
        FileOpenings openings(folder.path());
        QVERIFY(openings.watching());

        auto dialog = saveFileDialog({QStringLiteral("Выбор файла"), QStringLiteral("Текстовые (*.txt)|*.txt"),
                                         QStringLiteral("txt"), true, QString()},
            folder.path());
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        dialog->setNameFilters({QStringLiteral("Все (*)")}); // every name shown
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The pipe is no file to choose and stays out of the list.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(model->index(folder.path())), 3, 10000);
        // Each entry's type and icon are in, as the detail view shows them.
        QTRY_VERIFY_WITH_TIMEOUT(!model->type(model->index(folder.filePath("readings"))).isEmpty(), 10000);
        QTest::qWait(300);
        dialog.reset();

        QCOMPARE(openings.names(), QStringList());
    }
};

QTEST_MAIN(WidgetPromptsTest)
#include "tst_widget_prompts.moc"
