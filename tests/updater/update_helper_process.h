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
