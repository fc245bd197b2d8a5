#pragma once

#include "updater/controller/desktop_updater_controller.h"

// The controller's check: which release the feed offers this copy, and how
// it is offered (or why not). Owned by the controller, whose state it
// changes; after each wait it goes on only while the controller lives.
class UpdateCheckRoad {
public:
    explicit UpdateCheckRoad(DesktopUpdaterController &controller);

    QCoro::Task<> check(bool automatic);

private:
    struct InstallRefusal {
        UpdateState::InstallBlocker blocker = UpdateState::InstallBlocker::none;
        QString applicationFolder;
        // An earlier rollback left both versions for the person's hand.
        bool unfinishedRollback = false;
    };

    QCoro::Task<> runCheck(bool automatic);
    void tellUnfinishedRollbackAgain(bool automatic);
    QCoro::Task<InstallRefusal> askInstallCapability();
    void offerRelease(const UpdateCheckResult &result, const std::optional<ReleaseSupportPolicy> &policy,
                      bool mandatory, bool enforced, const InstallRefusal &refusal);

    DesktopUpdaterController &m_controller;
};
