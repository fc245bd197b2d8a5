#pragma once

#include <QDir>
#include <QFile>

// Whether an update helper started from that application folder runs.
inline bool updateHelperRunning(const QString &applicationDirectory)
{
    const QByteArray helper =
        QFile::encodeName(applicationDirectory + QStringLiteral("/quorvane-update-helper"));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile commandLine(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().startsWith(helper + '\0'))
            return true;
    }
    return false;
}
