/*
 * Keeps a single recovery marker on disk and replaces it through sibling files. The public
 * coroutines do their work without suspending and pass it to the private read and write. Reading
 * first repairs a replacement that was cut short, then parses the file and compares its channel.
 * Writing prepares the new content completely before it touches the current marker, and undoes its
 * renames on failure.
 */
#include "updater/io/json_file_update_recovery_store.h"

#include "core/durable_file.h"
#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/json/canonical_json.h"
#include "updater/core/json/update_json_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

void renameFile(const QString &from, const QString &to)
{
    if (!DurableFile::rename(from, to))
        throw UpdateFileSystemError::fromErrno(QStringLiteral("Cannot rename file to ") + to, from);
}

// NewOnly refuses an existing file, so another writer's content is never overwritten. The flush
// hands Qt's buffer to the system and fsync then forces it to disk; the order matters, since fsync
// alone would miss bytes still in the buffer.
void writeFlushed(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot create file: ") + file.errorString(), path);
    if (file.write(content) != content.size() || !file.flush() || ::fsync(file.handle()) != 0)
        throw UpdateFileSystemError(QStringLiteral("Cannot write file: ") + file.errorString(), path);
}

} // namespace

JsonFileUpdateRecoveryStore::JsonFileUpdateRecoveryStore(QString markerPath)
    : m_markerPath(std::move(markerPath))
{
}

QCoro::Task<std::optional<UpdateInstallRecoveryMarker>>
JsonFileUpdateRecoveryStore::readPendingInstall(QString channel)
{
    co_return read(channel);
}

QCoro::Task<> JsonFileUpdateRecoveryStore::writePendingInstall(UpdateInstallRecoveryMarker marker)
{
    write(marker);
    co_return;
}

QCoro::Task<> JsonFileUpdateRecoveryStore::clearPendingInstall(QString channel)
{
    // A marker of another channel reads as none and is left alone. The read also moves a stranded
    // backup back, so that it is deleted here and cannot reappear at a later read.
    if (!read(channel))
        co_return;
    if (QFileInfo::exists(m_markerPath) && !DurableFile::remove(m_markerPath))
        throw UpdateFileSystemError(QStringLiteral("Cannot delete file"), m_markerPath);
}

void JsonFileUpdateRecoveryStore::removeSiblings(const QString &infix, const QString &keep) const
{
    const QFileInfo marker(m_markerPath);
    // For a marker named "m.json" and the infix ".pending-", this matches names such as
    // "m.json.pending-12-345".
    const QStringList names =
        marker.dir().entryList({marker.fileName() + infix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString path = marker.dir().filePath(name);
        // The result is ignored: a leftover that cannot be deleted does not make the write fail.
        if (path != keep)
            DurableFile::remove(path);
    }
}

void JsonFileUpdateRecoveryStore::restoreInterruptedBackup() const
{
    const QFileInfo marker(m_markerPath);
    // QDir::Time sorts the newest first, so the first entry is the most recent backup.
    QStringList backups = marker.dir().entryList({marker.fileName() + QStringLiteral(".backup-*")},
                                                 QDir::Files | QDir::Hidden, QDir::Time);
    if (backups.isEmpty())
        return;
    renameFile(marker.dir().filePath(backups.first()), m_markerPath);
}

std::optional<UpdateInstallRecoveryMarker> JsonFileUpdateRecoveryStore::read(const QString &channel) const
{
    // Restored only when the marker is absent, so an old backup never replaces a current marker.
    if (!QFileInfo::exists(m_markerPath))
        restoreInterruptedBackup();
    QFile file(m_markerPath);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateFileSystemError(QStringLiteral("Cannot open file: ") + file.errorString(), m_markerPath);
    // Content that does not parse raises an error instead of counting as no marker.
    const UpdateInstallRecoveryMarker marker =
        UpdateInstallRecoveryMarker::fromJson(UpdateJsonReader::parse(file.readAll()));
    if (marker.channel != channel)
        return std::nullopt;
    return marker;
}

void JsonFileUpdateRecoveryStore::write(const UpdateInstallRecoveryMarker &marker) const
{
    const QFileInfo info(m_markerPath);
    if (!QDir().mkpath(info.absolutePath()))
        throw UpdateFileSystemError(QStringLiteral("Cannot create directory"), info.absolutePath());
    // Process id and microseconds together keep the names of different writers, and of successive
    // writes, apart.
    const QString suffix = QStringLiteral("%1-%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(Moment::now().microsecondsSinceEpoch());
    const QString pending = m_markerPath + QStringLiteral(".pending-") + suffix;
    const QString backup = m_markerPath + QStringLiteral(".backup-") + suffix;
    const QByteArray content = CanonicalJson::encode(marker.toJson()).toUtf8() + '\n';
    try {
        writeFlushed(pending, content);
    } catch (...) {
        // The current marker has not been touched yet, so removing the unfinished file is all the
        // clean-up needed.
        DurableFile::remove(pending);
        throw;
    }
    // Records whether the old marker was moved, so the handler below knows if there is something
    // to put back.
    bool backedUp = false;
    try {
        if (QFileInfo::exists(m_markerPath)) {
            renameFile(m_markerPath, backup);
            backedUp = true;
        }
        renameFile(pending, m_markerPath);
        if (backedUp && QFileInfo::exists(backup) && !DurableFile::remove(backup))
            throw UpdateFileSystemError(QStringLiteral("Cannot delete file"), backup);
    } catch (...) {
        // The old marker goes back only when nothing stands in its place. If just the deletion of
        // the backup failed, the new marker is already there and stays.
        if (!QFileInfo::exists(m_markerPath) && backedUp && QFileInfo::exists(backup))
            DurableFile::rename(backup, m_markerPath);
        DurableFile::remove(pending);
        throw;
    }
    // Leftovers of writers that died mid-way; the new marker supersedes them.
    removeSiblings(QStringLiteral(".pending-"), pending);
    removeSiblings(QStringLiteral(".backup-"), backup);
}
