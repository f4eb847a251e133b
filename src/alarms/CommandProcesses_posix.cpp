#include "CommandProcesses.h"

#include <QProcess>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace commandprocesses {

namespace {

// Every living process's parent, from /proc; a zombie is gone already.
QMultiHash<pid_t, pid_t> childrenByParent()
{
    QMultiHash<pid_t, pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toLongLong(&numeric));
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.read(4096);
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 2 || fields[0] == "Z" || fields[0] == "X")
            continue;
        children.insert(pid_t(fields[1].toLongLong()), pid);
    }
    return children;
}

QList<pid_t> descendantsOf(pid_t root)
{
    const QMultiHash<pid_t, pid_t> children = childrenByParent();
    QList<pid_t> found;
    QList<pid_t> next{root};
    while (!next.isEmpty()) {
        const pid_t parent = next.takeLast();
        for (auto it = children.find(parent); it != children.end() && it.key() == parent; ++it) {
            found.append(it.value());
            next.append(it.value());
        }
    }
    return found;
}

} // namespace

void prepare(QProcess &process)
{
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        // What the command starts and leaves behind comes back to it rather than
        // to init, so it stays in the tree endAll() walks. Kept across exec.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    });
}

void endAll(QProcess &process)
{
    const pid_t command = pid_t(process.processId());
    if (command > 0) {
        // The command lives on until the rest is gone, so that what they start in
        // the meantime comes back to it and is found in the next round.
        for (int round = 0; round < 100; ++round) {
            const QList<pid_t> started = descendantsOf(command);
            if (started.isEmpty())
                break;
            for (const pid_t pid : started)
                ::kill(pid, SIGKILL);
        }
        ::kill(-command, SIGKILL);
    }
    process.kill();
}

} // namespace commandprocesses
