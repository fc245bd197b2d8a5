/*
 * Reads memory figures from the text files the kernel offers under /proc, by looking up one
 * labelled line per figure.
 */
#include "process_memory.h"

#include <QFile>

namespace {

// The kibibytes of the first line of `file` that starts with `key`.
qint64 kibibytesOf(const QString &file, const QByteArray &key)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : source.readAll().split('\n')) {
        // The keys carry their colon, so "Pss:" does not match a line such as "Pss_Anon:".
        if (!line.startsWith(key))
            continue;
        bool read = false;
        // "VmRSS:   123456 kB" loses its key, shrinks to "123456 kB" and gives 123456.
        const qint64 value = line.mid(key.size()).simplified().split(' ').value(0).toLongLong(&read);
        return read ? value : -1;
    }
    return -1;
}

} // namespace

ProcessMemory ProcessMemory::of(const QString &pid)
{
    const QString folder = QStringLiteral("/proc/") + pid;
    return {kibibytesOf(folder + QStringLiteral("/status"), "VmRSS:"),
            kibibytesOf(folder + QStringLiteral("/smaps_rollup"), "Pss:")};
}

qint64 ProcessMemory::residentKb(const QString &pid)
{
    return kibibytesOf(QStringLiteral("/proc/") + pid + QStringLiteral("/status"), "VmRSS:");
}

QJsonObject ProcessMemory::toJson() const
{
    return {{QStringLiteral("rssKb"), rssKb}, {QStringLiteral("pssKb"), pssKb}};
}
