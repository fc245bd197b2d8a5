#pragma once

#include <QDir>
#include <QFile>

// Whether a process started from that program path runs.
inline bool programRunning(const QString &program)
{
    const QByteArray name = QFile::encodeName(program);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().startsWith(name + '\0'))
            return true;
    }
    return false;
}

// Whether an update helper started from that application folder runs.
inline bool updateHelperRunning(const QString &applicationDirectory)
{
    return programRunning(applicationDirectory + QStringLiteral("/quorvane-update-helper"));
}

// Whether the helper, or an application it started again, still runs from
// that folder.
inline bool updateRoadRunning(const QString &applicationDirectory)
{
    return updateHelperRunning(applicationDirectory) ||
           programRunning(applicationDirectory + QStringLiteral("/quorvane"));
}

// Whether that process waits for an flock another process holds.
inline bool waitsForLock(qint64 processId)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(1) == "->" && fields.value(2) == "FLOCK" &&
            fields.value(5).toLongLong() == processId)
            return true;
    }
    return false;
}

// Whether that process is stopped (it paused itself at a test stop point).
inline bool processStopped(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    // The state follows the program name, which is in parentheses.
    return line.mid(line.lastIndexOf(')') + 2, 1) == "T";
}

// Whether that process runs (a zombie has ended).
inline bool processRunning(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    if (processId <= 0 || !status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}
