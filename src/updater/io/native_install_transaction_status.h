#pragma once

#include "updater/core/install/desktop_updater_platform.h"
#include "updater/core/install/install_failure_cause.h"

// The native installer's answer about one install transaction.
struct NativeInstallTransactionStatus {
    // By position, as the native side sends them.
    enum class State {
        unknown,
        prepared,
        commitAccepted,
        completed,
        cancelled,
        expired,
        rolledBack,
        manualActionRequired
    };
    enum class ResultCode {
        none,
        accepted,
        succeeded,
        rejected,
        endpointUnavailable,
        authenticationFailed,
        invalidResponse,
        recoveryRequired,
        relaunchFailure,
    };

    QString transactionId;
    State state = State::unknown;
    ResultCode resultCode = ResultCode::none;
    std::optional<QString> detail;
    // Why a rolled-back install failed ("failureCause"); none when the
    // answer names no cause this client knows.
    std::optional<InstallFailureCause> failureCause;
    // Where the trees are when the previous version could not be put back
    // (manualActionRequired): the installed folder, which holds the failed
    // version, and the folder the previous version stays in.
    std::optional<QString> applicationDirectory;
    std::optional<QString> previousDirectory;

    // Reads a reply: "transactionId" a non-empty text, "state" and
    // "resultCode" a position or the exact name; fails with a format error.
    static NativeInstallTransactionStatus fromJson(const QVariantMap &map);
    // The reply form, positions for the state and the code.
    QVariantMap toJson() const;

    static QString stateName(State state);
    static QString resultCodeName(ResultCode code);
};

// The query-and-recover form of the native installer's recovery capability.
class NativeInstallRecovery {
public:
    explicit NativeInstallRecovery(DesktopUpdaterPlatform *platform);

    // Both fail with an argument error for an empty id (before anything is
    // sent), with the reply's format errors, and when the reply names another
    // transaction.
    QCoro::Task<NativeInstallTransactionStatus> query(QString transactionId);
    QCoro::Task<NativeInstallTransactionStatus> recover(QString transactionId);

private:
    QCoro::Task<NativeInstallTransactionStatus> invokeTransactionStatus(bool recover, QString transactionId);

    DesktopUpdaterPlatform *m_platform;
};
