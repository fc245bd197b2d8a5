/*
 * Looks through a folder for directories named like stages and passes the old ones to
 * StagingDirectories, which verifies each again before deleting it. The cheap tests on name, type
 * and age come first, because deletion hashes every file in the stage.
 */
#include "updater/io/stale_staging_cleanup.h"

#include "updater/core/errors/update_file_system_error.h"
#include "updater/core/errors/update_format_error.h"
#include "updater/io/staging_directories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

void StaleStagingCleanup::run(const QString &parent, const Moment &now)
{
    if (!QFileInfo::exists(parent))
        return;
    const qint64 cutoffSeconds = now.secondsSinceEpoch() - ageLimitSeconds;
    const QStringList names =
        QDir(parent).entryList({StagingDirectories::prefix() + QLatin1Char('*')},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString child = QDir(parent).filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(child).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        try {
            const QString resolved =
                StagingDirectories::canonicalRealDirectory(child, QStringLiteral("stage root"));
            // Uses the modification time of the stage directory itself, which changes deeper in
            // the tree do not renew. With now at 1000000 the cutoff is 395200: a stage from 395200
            // stays, and one from 395199 goes on.
            if (status.st_mtim.tv_sec >= cutoffSeconds)
                continue;
            const QString base = QFileInfo(resolved).fileName();
            if (!base.startsWith(StagingDirectories::prefix()))
                continue;
            const QString nonce = base.mid(StagingDirectories::prefix().size());
            if (StagingDirectories::readStagedUpdateProvenance(resolved).provenance.nonce != nonce)
                continue;
            StagingDirectories::deleteOwnedStagingDirectory(nonce, parent, resolved);
        } catch (const UpdateFormatError &) {
        } catch (const UpdateFileSystemError &) {
        }
    }
}
