/*
 * Finds processes by walking /proc and matching each one's process group or program path, and ends
 * them with signals. Nothing is remembered between steps: each signal round and each check lists
 * the processes afresh, so one that appears meanwhile is included.
 */
#include "updater/native/tree_processes.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int graceSteps = 50;
constexpr int stepMs = 100;

// The process group of a running process; none for one that has ended
// (a zombie) or is gone.
std::optional<qint64> runningGroup(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid pgrp ...": the name may hold spaces and parentheses.
    const QByteArray line = status.readAll();
    // Cutting after the last parenthesis copes with any name: "812 (my (app)) S 1 800" leaves "S 1
    // 800", and the third field, 800, is the group.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields.at(0) == "Z" || fields.at(0) == "X")
        return std::nullopt;
    return fields.at(2).toLongLong();
}

bool runsFrom(qint64 processId, const QString &directory)
{
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(processId));
    // The added slash keeps /home/a/app from matching /home/a/app2. An empty directory matches
    // nothing.
    return !directory.isEmpty() && program.startsWith(QDir::cleanPath(directory) + QLatin1Char('/'));
}

// Reaps a child of this process that has ended, so that it no longer counts.
void reap(qint64 processId)
{
    // WNOHANG returns at once while a child still runs; for a process that is not a child the call
    // fails and changes nothing.
    int status = 0;
    ::waitpid(pid_t(processId), &status, WNOHANG);
}

bool waitForNone(const QString &directory, qint64 group)
{
    // 50 steps of 100 ms give about five seconds, plus the time the listings take.
    for (int i = 0; i < graceSteps; ++i) {
        for (const qint64 processId : TreeProcesses::of(directory, group))
            reap(processId);
        if (!TreeProcesses::any(directory, group))
            return true;
        QThread::msleep(stepMs);
    }
    return false;
}

void signalAll(const QString &directory, qint64 group, int signal)
{
    for (const qint64 processId : TreeProcesses::of(directory, group))
        ::kill(pid_t(processId), signal);
}

} // namespace

QList<qint64> TreeProcesses::of(const QString &directory, qint64 group)
{
    QList<qint64> found;
    const qint64 self = ::getpid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 processId = entry.toLongLong(&number);
        if (!number || processId == self)
            continue;
        const std::optional<qint64> processGroup = runningGroup(processId);
        // The group test needs a positive group, so with 0 only the program path counts.
        if (processGroup && ((group > 0 && *processGroup == group) || runsFrom(processId, directory)))
            found << processId;
    }
    return found;
}

void TreeProcesses::stop(const QString &directory, qint64 group)
{
    signalAll(directory, group, SIGTERM);
    if (waitForNone(directory, group))
        return;
    // SIGKILL goes only to what is still listed after the grace. The second wait gives those time
    // to vanish, and its outcome is not reported.
    signalAll(directory, group, SIGKILL);
    waitForNone(directory, group);
}
