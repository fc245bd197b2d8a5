#pragma once

#include "updater/core/install/update_recovery_store.h"

// The recovery store over one JSON file. The file is only ever replaced by
// renames inside its directory, so a reader sees the old or the new marker
// whole. Writes go to a ".pending-" sibling that is flushed to disk before
// the old file is moved to a ".backup-" sibling and the new one renamed over
// it; a crash between those renames leaves the backup, which the next read
// moves back, so the previous marker is never lost.
class JsonFileUpdateRecoveryStore : public UpdateRecoveryStore {
public:
    explicit JsonFileUpdateRecoveryStore(QString markerPath);

    const QString &markerPath() const { return m_markerPath; }

    QCoro::Task<std::optional<UpdateInstallRecoveryMarker>> readPendingInstall(QString channel) override;
    QCoro::Task<> writePendingInstall(UpdateInstallRecoveryMarker marker) override;
    QCoro::Task<> clearPendingInstall(QString channel) override;

private:
    std::optional<UpdateInstallRecoveryMarker> read(const QString &channel) const;
    void write(const UpdateInstallRecoveryMarker &marker) const;
    void restoreInterruptedBackup() const;
    void removeSiblings(const QString &infix, const QString &keep) const;

    QString m_markerPath;
};
