#pragma once

#include "updater/core/release/desktop_version_info.h"
#include "updater/io/native_install_transaction_status.h"

#include <QStringList>
#include <optional>

// The native side's record of the latest install transaction, kept in the
// application-support directory between the hand-off, the helper's swap and
// the relaunched application's reconciliation. Written 0600 under a
// temporary name and renamed, so a reader sees a whole record.
struct InstallTransactionRecord {
    QString transactionId;
    NativeInstallTransactionStatus::State state = NativeInstallTransactionStatus::State::prepared;
    NativeInstallTransactionStatus::ResultCode resultCode =
        NativeInstallTransactionStatus::ResultCode::accepted;
    QString detail;
    // Why a rolled-back install failed; none while it has not.
    std::optional<InstallFailureCause> failureCause;
    QString stagingPath;
    QString stageProvenanceSha256;
    QString expectedArtifactSha256;
    QString expectedPackageId;
    QString updateVersion;
    std::optional<qint64> updateBuildNumber;
    // The installed application folder, the executable's name inside it, and
    // the folder and arguments it starts again with.
    QString applicationDirectory;
    QString executableName;
    QString workingDirectory;
    QStringList relaunchArguments;
    // The folder the old application was moved to while the new one starts.
    QString previousDirectory;
    qint64 clientProcessId = 0;
    // The helper that took the transaction over; 0 until it has.
    qint64 helperProcessId = 0;
    // SHA-256 of the canonical inventory the installed tree must keep.
    QString inventorySha256;
    // Milliseconds since the epoch by which the new version must have
    // confirmed its start once the folders are exchanged; 0 before.
    qint64 confirmBy = 0;
    // The new version drew its first frame after the exchange: a clean exit
    // from then on is a start that happened (a window closed at once).
    bool firstFrameShown = false;
    // What the helper hands the version it starts (see RelaunchHandOver):
    // the token in its environment, empty from helpers that hand none; and
    // the process that counts as that start when there is no token.
    QString relaunchToken;
    qint64 relaunchProcessId = 0;
    // The desktop notice a second launch showed while the helper waits: the
    // helper withdraws it once the start is settled.
    uint startNoticeId = 0;

    static QString fileName() { return QStringLiteral("install-transaction.json"); }

    // None when no record exists; fails with a format error on a damaged one.
    static std::optional<InstallTransactionRecord> read(const QString &path);
    void write(const QString &path) const;

    NativeInstallTransactionStatus status() const;
    // Neither prepared nor committed: the new version's start is settled.
    bool settled() const;
    // The folders are exchanged and the helper stopped before it recorded the
    // commit: moves the old tree aside (if it is still at the incoming path)
    // and records the commit; false when it cannot be moved.
    bool finishExchange();
    // The installed tree still holds what the swap installed: the old tree
    // goes and the transaction is completed. False, changing nothing, when
    // the installed files changed since.
    bool complete();
    // Ends the transaction rolled back for that cause.
    void rollBack(NativeInstallTransactionStatus::ResultCode code, InstallFailureCause cause,
                  const QString &why);

    // The folders beside the installed one that a swap uses: the new tree
    // while it is copied, and the old tree once the new one is in place.
    QString incomingDirectory() const;
    QString previousDirectoryPath() const;
    // The digest `inventorySha256` holds for an application tree.
    static QString inventoryDigest(const QString &directory);
    // The version an application tree's "data/assets/version.json" names.
    static DesktopVersionInfo treeVersion(const QString &directory);
    // Whether that tree is the version this transaction installs.
    bool holdsTarget(const QString &directory) const;
    // Whether the helper that took the transaction over still runs (a
    // process id outlives a reboot in the record, and may name another
    // program by then).
    bool helperRunning() const;
    static QString helperName() { return QStringLiteral("quorvane-update-helper"); }
};
