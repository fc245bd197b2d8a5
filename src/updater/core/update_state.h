#pragma once

#include "updater/core/release/release_fresh_install.h"
#include "updater/core/release/release_support_policy.h"
#include "updater/core/update_problem_report.h"

#include <exception>
#include <optional>

// The update controller's current state: one of nine kinds, each with its
// own fields (the others keep their defaults).
struct UpdateState {
    enum class Kind {
        idle,
        checking,
        available,
        blockedBySupportPolicy,
        freshInstallRequired,
        downloading,
        readyToInstall,
        installing,
        failed,
    };

    // Why this copy cannot replace itself.
    enum class InstallBlocker {
        none,
        systemCopy,
        buildTree,
        helperMissing,
        packaged,
        exchangeUnsupported,
        outsideHome,
        parentNotWritable
    };

    // What the operation of a failed state was doing.
    enum class Step { check, download, install, recovery };

    Kind kind = Kind::idle;
    // available, readyToInstall
    bool mandatory = false;
    // available: present only while the policy applies and is not yet enforced
    std::optional<ReleaseSupportPolicy> supportPolicy;
    // freshInstallRequired
    std::optional<ReleaseFreshInstall> freshInstall;
    bool mandatoryOrEnforced = false;
    // freshInstallRequired of a copy that cannot install in place, with the
    // folder it runs from; a packaged copy has no fresh-install download.
    // failed: a hand-off the native side refused for that reason
    InstallBlocker installBlocker = InstallBlocker::none;
    QString applicationFolder;
    // downloading
    qint64 received = 0;
    qint64 total = 0;
    // failed
    std::exception_ptr error;
    std::optional<UpdateProblemReport> problemReport;
    Step failedStep = Step::check;

    static UpdateState idle() { return {}; }
    static UpdateState checking() { return withKind(Kind::checking); }
    static UpdateState available(bool mandatory, std::optional<ReleaseSupportPolicy> policy);
    static UpdateState blockedBySupportPolicy() { return withKind(Kind::blockedBySupportPolicy); }
    static UpdateState freshInstallRequired(ReleaseFreshInstall freshInstall, bool mandatoryOrEnforced);
    static UpdateState installBlocked(InstallBlocker blocker, QString applicationFolder,
                                      std::optional<ReleaseFreshInstall> freshInstall,
                                      bool mandatoryOrEnforced);
    static UpdateState downloading(qint64 received, qint64 total);
    static UpdateState readyToInstall(bool mandatory);
    static UpdateState installing() { return withKind(Kind::installing); }
    static UpdateState failed(std::exception_ptr error, UpdateProblemReport report, Step step);

    // The blocker a native refusal names ("Packaged", "OutsideHome", …); none
    // for a name that is not one.
    static std::optional<InstallBlocker> installBlockerNamed(const QString &reason);

    static QString kindName(Kind kind);

private:
    static UpdateState withKind(Kind kind)
    {
        UpdateState state;
        state.kind = kind;
        return state;
    }
};
