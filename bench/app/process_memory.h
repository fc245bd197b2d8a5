#pragma once

#include <QJsonObject>
#include <QString>

// The resident and proportional set sizes of a process, in kibibytes, as the
// kernel accounts them ("VmRSS" of /proc/<pid>/status, "Pss" of
// /proc/<pid>/smaps_rollup); -1 where a figure could not be read.
struct ProcessMemory {
    qint64 rssKb = -1;
    qint64 pssKb = -1;

    // "self" reads the calling process.
    static ProcessMemory of(const QString &pid = QStringLiteral("self"));
    // The resident set size alone: cheap enough to sample often (the
    // proportional size makes the kernel walk every page of the process).
    static qint64 residentKb(const QString &pid = QStringLiteral("self"));
    QJsonObject toJson() const;
};
