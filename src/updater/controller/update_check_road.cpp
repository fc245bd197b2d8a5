/*
 * Asks the feed for a release and decides whether and how this copy is offered it. check() guards
 * the entry and turns an exception into the failed state, while runCheck() does the work. It
 * passes over releases that are skipped or held back, stores the chosen one in the controller,
 * asks the platform whether this copy can be replaced, and lets offerRelease() pick the state. The
 * client and descriptor stored on the way are the ones UpdateHandOff uses later, so they are set
 * together and the fields of an older stage are cleared with them.
 */
#include "updater/controller/update_check_road.h"

#include "updater/core/errors/update_state_error.h"

#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;

UpdateCheckRoad::UpdateCheckRoad(DesktopUpdaterController &controller)
    : m_controller(controller)
{
}

// An automatic check differs in two points: it passes over a held-back release, and it does not
// show a standing rollback again. A failure both sets the failed state and reaches the caller.
QCoro::Task<> UpdateCheckRoad::check(bool automatic)
{
    // Thrown outside the try block and before anything is changed, so the caller gets the error
    // while state and diagnostics stay as they were.
    if (m_controller.m_appArchiveUrl.isEmpty())
        throw UpdateStateError(QStringLiteral("App archive URL is not set."));
    // Tested before the diagnostics are cleared and the state is set, so this way out leaves the
    // current state standing.
    if (m_controller.m_standingRollback) {
        tellUnfinishedRollbackAgain(automatic);
        co_return;
    }
    m_controller.m_diagnostics.clear();
    m_controller.record(Level::info, Stage::check,
                        QStringLiteral("Checking for updates from ") +
                            m_controller.m_appArchiveUrl.toString());
    // While the controller lives, each way out of runCheck sets another state or throws into the
    // handler below, so checking does not remain.
    m_controller.setState(UpdateState::checking());
    QPointer<DesktopUpdaterController> self(&m_controller);
    try {
        co_await runCheck(automatic);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Only the record and the state need the controller; the exception goes on to the caller
        // even when it has gone.
        if (self) {
            m_controller.record(Level::error, Stage::check, QStringLiteral("Update check failed."), failure);
            m_controller.setState(UpdateState::failed(failure, m_controller.buildProblemReport(failure),
                                                      UpdateState::Step::check));
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> UpdateCheckRoad::runCheck(bool automatic)
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    const DesktopVersionInfo running = co_await m_controller.currentVersionInfo();
    if (!self)
        co_return;
    m_controller.m_currentVersionText = running.displayText();
    // The local shared pointer keeps the client alive during the request. It reaches the
    // controller only once a release has been chosen below.
    auto client = std::make_shared<UpdateClient>(
        m_controller.m_appArchiveUrl, running, m_controller.m_expectedPackageId,
        m_controller.m_releasePublicKeys,
        m_controller.m_options.transportFactory ? m_controller.m_options.transportFactory() : nullptr,
        m_controller.m_options.temporaryDirectory);
    client->keepNewestIndexIn(m_controller.m_options.newestReleaseIndexPath);
    const std::shared_ptr<UpdateCheckResult> result = co_await client->checkForUpdate();
    if (!self)
        co_return;
    if (!result) {
        m_controller.clearReleaseFields();
        m_controller.m_skipUpdate = false;
        m_controller.record(Level::info, Stage::check, QStringLiteral("No update is available."));
        m_controller.setState(UpdateState::idle());
        co_return;
    }
    std::optional<ReleaseSupportPolicy> policy = result->index.supportPolicy;
    // A policy that does not apply to the running version is dropped here, so neither the
    // enforcement test nor offerRelease sees it.
    if (policy && !policy->appliesTo(running))
        policy.reset();
    const bool enforced = policy && policy->isEnforced(running, m_controller.now().toUtc());
    const bool mandatory = result->item.mandatory;
    const ReleaseDescriptor &descriptor = result->descriptor;
    // A skip counts only for a release that is neither mandatory nor under an enforced policy. If
    // the feed later marks a skipped release as mandatory, this test fails and the release can be
    // offered again.
    if (!mandatory && !enforced && m_controller.isSkipped(descriptor)) {
        m_controller.clearReleaseFields();
        m_controller.m_skipUpdate = true;
        m_controller.record(Level::info, Stage::policy,
                            QStringLiteral("Update ") + descriptor.version + QStringLiteral(" is skipped."));
        m_controller.setState(UpdateState::idle());
        co_return;
    }
    // Unlike a skip, a hold also applies to a mandatory release, but only in an automatic check.
    if (m_controller.m_heldBack.holds(descriptor) && automatic) {
        m_controller.clearReleaseFields();
        m_controller.m_skipUpdate = false;
        m_controller.record(Level::info, Stage::policy,
                            QStringLiteral("Update ") + descriptor.version +
                                QStringLiteral(" is held back: it failed to install on this computer."));
        m_controller.setState(UpdateState::idle());
        co_return;
    }
    // Another release than the held one has come, so the hold ends. When the person asks for the
    // held release itself, the hold stays and later automatic checks still pass it over.
    if (!m_controller.m_heldBack.holds(descriptor))
        m_controller.m_heldBack.release();
    m_controller.m_skipUpdate = false;
    m_controller.m_updateClient = client;
    m_controller.m_checkResult = result;
    m_controller.m_activeDescriptor = descriptor;
    m_controller.m_freshInstall = result->item.freshInstall;
    // A stage from an earlier release must not stay beside the new descriptor, because
    // UpdateHandOff::restartApp takes a filled set of stage fields as ready to install.
    m_controller.clearStageFields();
    m_controller.record(Level::info, Stage::descriptor,
                        QStringLiteral("Update selected: %1 (%2/%3).")
                            .arg(descriptor.version, descriptor.platform, descriptor.channel));
    const InstallRefusal refusal = co_await askInstallCapability();
    if (!self)
        co_return;
    // The release was already stored above, before the platform was asked, so it has to be cleared
    // again here.
    if (refusal.unfinishedRollback) {
        m_controller.clearReleaseFields();
        m_controller.setState(UpdateState::idle());
        co_return;
    }
    // Must follow askInstallCapability, which fills in the folder from the platform's answer.
    client->installBeside(m_controller.m_applicationFolder);
    offerRelease(*result, policy, mandatory, enforced, refusal);
}

// The install the folders wait for is not offered over them again, nor any
// other: the person asking is shown where both versions lie once more.
void UpdateCheckRoad::tellUnfinishedRollbackAgain(bool automatic)
{
    m_controller.record(
        Level::info, Stage::policy,
        QStringLiteral("No update is offered while an earlier update waits to be taken back out by hand."));
    if (automatic)
        return;
    // Relies on check() having found a standing rollback. The notice and the folders are filled
    // again from it; no state is set, so the signal is sent directly.
    m_controller.m_rollbackNotice = m_controller.m_standingRollback->report;
    m_controller.m_unfinishedRollback = m_controller.m_standingRollback->folders;
    if (!m_controller.m_disposed)
        emit m_controller.changed();
}

// A copy that cannot replace itself is told so before anything is
// downloaded: its way out is a fresh download (the item's own, else the
// artifact the feed names) or, for a packaged copy, the package manager.
void UpdateCheckRoad::offerRelease(const UpdateCheckResult &result,
                                   const std::optional<ReleaseSupportPolicy> &policy, bool mandatory,
                                   bool enforced, const InstallRefusal &refusal)
{
    using Blocker = UpdateState::InstallBlocker;
    // The order of the branches decides. A packaged copy comes first and loses even the item's own
    // fresh download, since its updates come from the package manager.
    if (refusal.blocker == Blocker::packaged) {
        m_controller.m_freshInstall.reset();
        m_controller.setState(
            UpdateState::installBlocked(refusal.blocker, refusal.applicationFolder, std::nullopt, false));
    } else if (m_controller.m_freshInstall) {
        // Taken also when the copy could replace itself: a fresh download named by the item goes
        // before an update in place, and before a blocker other than packaged.
        m_controller.setState(
            UpdateState::freshInstallRequired(*m_controller.m_freshInstall, mandatory || enforced));
    } else if (refusal.blocker != Blocker::none) {
        // The item named no fresh download, so the artifact's address stands in for one, and the
        // blocked state has something to offer.
        m_controller.m_freshInstall = ReleaseFreshInstall{result.descriptor.artifact.url, std::nullopt};
        m_controller.setState(UpdateState::installBlocked(
            refusal.blocker, refusal.applicationFolder, m_controller.m_freshInstall, mandatory || enforced));
    } else if (!policy || !enforced) {
        // Reached without a policy or with one that is not in force yet; the latter is passed
        // along with the offer.
        m_controller.setState(UpdateState::available(mandatory, policy));
    } else {
        m_controller.setState(UpdateState::blockedBySupportPolicy());
    }
}

// Turns the platform's answer into a refusal. A failed query or an empty answer counts as no
// refusal, which leaves the release on offer.
QCoro::Task<UpdateCheckRoad::InstallRefusal> UpdateCheckRoad::askInstallCapability()
{
    using Blocker = UpdateState::InstallBlocker;
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_controller.m_options.platform;
    QPointer<DesktopUpdaterController> self(&m_controller);
    QVariantMap answer;
    try {
        answer = co_await platform->getInstallCapability();
    } catch (...) {
        // Not knowing leaves the decision to the hand-off, as before.
        if (self)
            m_controller.record(Level::warning, Stage::policy,
                                QStringLiteral("Install capability query failed."), std::current_exception());
        co_return InstallRefusal{};
    }
    // This value is not read: runCheck tests its own pointer right after the wait and returns.
    if (!self)
        co_return InstallRefusal{};
    // A missing key gives an empty string, so an answer without the folder empties the field.
    m_controller.m_applicationFolder = answer.value(QStringLiteral("applicationDirectory")).toString();
    const QVariant canInstall = answer.value(QStringLiteral("canInstall"));
    // Only a real boolean true counts as consent. A text "true", or a missing key in an answer
    // that is not empty, is treated as a refusal.
    if (answer.isEmpty() || (canInstall.typeId() == QMetaType::Bool && canInstall.toBool()))
        co_return InstallRefusal{};
    const QString reason = answer.value(QStringLiteral("reason")).toString();
    m_controller.record(Level::warning, Stage::policy,
                        QStringLiteral("This copy cannot install updates in place: ") +
                            answer.value(QStringLiteral("detail")).toString());
    // This is not passed on as a blocker, which would still lead to an offer; the flag makes
    // runCheck drop the release.
    if (reason == QLatin1String("UnfinishedRollback"))
        co_return InstallRefusal{Blocker::none, m_controller.m_applicationFolder, true};
    // A reason that has no known name falls back to systemCopy, so an unfamiliar refusal still
    // blocks the install.
    co_return InstallRefusal{UpdateState::installBlockerNamed(reason).value_or(Blocker::systemCopy),
                             m_controller.m_applicationFolder};
}
