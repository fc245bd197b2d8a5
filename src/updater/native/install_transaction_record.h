#pragma once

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
    NativeInstallTransactionStatus::ResultCode resultCode = NativeInstallTransactionStatus::ResultCode::accepted;
    QString detail;
    QString stagingPath;
    QString stageProvenanceSha256;
    QString expectedArtifactSha256;
    QString expectedPackageId;
    QString updateVersion;
    std::optional<qint64> updateBuildNumber;
    // The installed application folder, the executable's name inside it, and
    // the arguments it was started with.
    QString applicationDirectory;
    QString executableName;
    QStringList relaunchArguments;
    // The folder the old application was moved to while the new one starts.
    QString previousDirectory;
    qint64 clientProcessId = 0;

    static QString fileName() { return QStringLiteral("install-transaction.json"); }

    // None when no record exists; fails with a format error on a damaged one.
    static std::optional<InstallTransactionRecord> read(const QString &path);
    void write(const QString &path) const;

    NativeInstallTransactionStatus status() const;
};
