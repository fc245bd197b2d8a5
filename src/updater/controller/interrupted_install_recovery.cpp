/*
 * Settles, at start, an install that a stored marker says was handed off. A marker with a
 * transaction id is first put to the native side, and only a completed, succeeded answer leads on
 * to comparing the running version with the marker's target; a marker without an id goes straight
 * to that comparison. The stage is removed before the marker is cleared, because the marker is
 * what names the stage. Problems end in failRecoveredInstall, which sets the failed state and
 * leaves the marker alone. The coroutines share the controller's state, so they hold a QPointer to
 * it and test that after a wait before touching the controller.
 */
#include "updater/controller/interrupted_install_recovery.h"

#include "updater/io/background_work.h"
#include "updater/io/native_install_transaction_status.h"
#include "updater/io/staging_directories.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

using Level = UpdateDiagnosticLevel;
using Stage = UpdateDiagnosticStage;
using Status = NativeInstallTransactionStatus;

namespace {

// Bounds the recover calls of one start. The loop has no pause of its own, so a native side that
// keeps answering prepared would otherwise hold the recovery there.
constexpr int maximumRecoverCalls = 6;

// The failure a rolled-back install reports, by its cause.
QString rolledBackMessage(InstallFailureCause cause)
{
    // Two cases say that nothing was changed instead of that the previous version was kept. They
    // are the two causes toldWhenCancelled accepts, so a cause added there needs fitting words
    // here.
    switch (cause) {
    case InstallFailureCause::diskFull:
        return QStringLiteral(
            "The update could not be installed: the disk is full; the previous version was kept.");
    case InstallFailureCause::exchangeRefused:
        return QStringLiteral("The update could not be installed: the file system refused to exchange the "
                              "application folder; the previous version was kept.");
    case InstallFailureCause::didNotStart:
        return QStringLiteral("The update could not start; the previous version was kept.");
    case InstallFailureCause::interrupted:
        return QStringLiteral("The update was interrupted before the new version confirmed its start; the "
                              "previous version was kept.");
    case InstallFailureCause::filesChanged:
        return QStringLiteral("The installed files changed before the update was confirmed; the previous "
                              "version was kept.");
    case InstallFailureCause::stageRejected:
        return QStringLiteral(
            "The downloaded update changed before it was installed; the previous version was "
            "kept.");
    case InstallFailureCause::applicationDidNotEnd:
        return QStringLiteral("The update was not installed: the application did not end while the helper "
                              "waited for it; nothing was changed.");
    case InstallFailureCause::startedAgain:
        return QStringLiteral("The update was not installed: the application was started again before the "
                              "helper took the install over; nothing was changed.");
    case InstallFailureCause::fileSystem:
        return QStringLiteral("The update could not be installed: the file system refused to write or move "
                              "its files; the previous version was kept.");
    // InstallFailureCause::unknown, which the callers put in for an absent cause, ends here, as
    // does a value without its own case.
    default:
        return QStringLiteral("The update could not be installed; the previous version was kept.");
    }
}

// A cancelled transaction whose cause the person is told: nothing was
// replaced, and the install they asked for did not happen.
bool toldWhenCancelled(const std::optional<InstallFailureCause> &cause)
{
    // An empty optional equals neither value, so a cancellation without a cause gives false and
    // takes the quieter settled path in queryNativeTransaction.
    return cause == InstallFailureCause::applicationDidNotEnd || cause == InstallFailureCause::startedAgain;
}

// Compares only what the marker holds, and both parts must agree when it holds both. For a marker
// with version 2.1.0 and build 40, a running 2.1.0 with build 39 gives false; if the marker had no
// build number, the same copy would give true.
bool matchesRecoveredTarget(const DesktopVersionInfo &running, const UpdateInstallRecoveryMarker &marker)
{
    // Empty means the marker gave nothing to compare, which must stay distinct from a comparison
    // that came out false.
    std::optional<bool> versionMatches;
    std::optional<bool> buildMatches;
    if (!marker.updateVersion.isEmpty())
        versionMatches = running.name() == marker.updateVersion || running.raw() == marker.updateVersion;
    if (marker.updateBuildNumber)
        buildMatches = running.buildNumber() == marker.updateBuildNumber;
    if (versionMatches && buildMatches)
        return *versionMatches && *buildMatches;
    // At most one of the two is set here. With neither set the result is false, so a marker
    // without a target is not taken for a finished install.
    return versionMatches.value_or(buildMatches.value_or(false));
}

} // namespace

InterruptedInstallRecovery::InterruptedInstallRecovery(DesktopUpdaterController &controller)
    : m_controller(controller)
{
}

// Reads the marker for the controller's channel and passes a copy on. A failed read is recorded as
// a warning and not thrown to the caller, and no recovery is tried; without a marker nothing is
// recorded.
QCoro::Task<> InterruptedInstallRecovery::recoverPendingInstall()
{
    // The local shared pointer keeps the store alive through the read, even when the controller
    // goes meanwhile.
    std::shared_ptr<UpdateRecoveryStore> store = m_controller.m_recoveryStore;
    QPointer<DesktopUpdaterController> self(&m_controller);
    std::optional<UpdateInstallRecoveryMarker> marker;
    try {
        marker = co_await store->readPendingInstall(m_controller.channel());
    } catch (...) {
        if (self) {
            m_controller.record(Level::warning, Stage::install,
                                QStringLiteral("Recovery marker read failed."), std::current_exception());
            // The controller can still exist after it was marked disposed, so the QPointer alone
            // does not decide whether the signal is sent.
            if (!m_controller.m_disposed)
                emit m_controller.changed();
        }
        co_return;
    }
    if (!self || !marker)
        co_return;
    co_await runRecovery(*marker);
}

// The marker is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could dangle after a wait.
QCoro::Task<> InterruptedInstallRecovery::runRecovery(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    // Cleared first, so that a report built later from these diagnostics carries nothing from
    // before the recovery.
    m_controller.m_diagnostics.clear();
    m_controller.record(
        Level::warning, Stage::install,
        QStringLiteral("Pending install marker found for %1.")
            .arg(marker.updateVersion.isEmpty() ? QStringLiteral("unknown update") : marker.updateVersion));
    m_controller.record(Level::info, Stage::install, QStringLiteral("Recovery started for pending install."));
    if (!marker.transactionId.isEmpty()) {
        const bool confirmed = co_await queryNativeTransaction(marker);
        // False means that queryNativeTransaction has already dealt with the outcome; going on to
        // the version check could overwrite the state it set.
        if (!self || !confirmed)
            co_return;
    }
    co_await confirmRelaunchedVersion(marker);
}

// Settles the marker's transaction with the native side; true when the
// install is confirmed and the running version is to be checked.
QCoro::Task<bool> InterruptedInstallRecovery::queryNativeTransaction(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    // The recovery object below gets only a raw pointer. This shared pointer is declared before it
    // and so outlives it, across the waits too.
    std::shared_ptr<DesktopUpdaterPlatform> platform = m_controller.m_options.platform;
    NativeInstallRecovery recovery(platform.get());
    Status status;
    // The exception is carried out of the handler because C++ allows no co_await inside a catch
    // block, and the branch for a missing handler has to wait.
    std::exception_ptr failure;
    try {
        status = co_await recovery.query(marker.transactionId);
        // Picks the answers that call for a recover call: recoveryRequired in whatever state, and
        // prepared or commitAccepted with whatever result code.
        const auto stuck = [](const Status &s) {
            return s.resultCode == Status::ResultCode::recoveryRequired ||
                   s.state == Status::State::prepared || s.state == Status::State::commitAccepted;
        };
        if (stuck(status)) {
            int calls = 0;
            // Calls recover at least once and repeats only while the answer is both prepared and
            // recoveryRequired. An answer of commitAccepted ends the loop at once; after six
            // answers of prepared the sixth stands as the status judged below.
            do {
                status = co_await recovery.recover(marker.transactionId);
                ++calls;
            } while (calls < maximumRecoverCalls && status.state == Status::State::prepared &&
                     status.resultCode == Status::ResultCode::recoveryRequired);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        if (m_controller.isHandlerMissing(failure)) {
            // No native side: no transaction can be pending. What the marker
            // recorded is cleaned up, and the start goes on to its check.
            m_controller.record(
                Level::warning, Stage::install,
                QStringLiteral("Native installer is unavailable; no install transaction can be pending."),
                failure);
            // The result is not looked at here, so the marker is cleared even when the folder
            // could not be removed.
            co_await cleanupRecoveredOwnedStage(marker);
            if (self)
                co_await m_controller.clearPendingRecoveryMarker();
            if (self && !m_controller.m_disposed)
                emit m_controller.changed();
            co_return false;
        }
        // Other errors leave it open whether a transaction exists, so neither the marker nor the
        // stage is removed.
        failRecoveredInstall(marker, QStringLiteral("Could not verify native install transaction status."),
                             marker.appVersion, failure);
        co_return false;
    }
    // The native side still holds the install: it finishes it, or ends this
    // process and puts the previous version back.
    if ((status.state == Status::State::prepared || status.state == Status::State::commitAccepted) &&
        status.resultCode == Status::ResultCode::recoveryRequired) {
        // The marker and the stage stay for the native side. The installing state also makes
        // UpdateHandOff::restartApp refuse another hand-off meanwhile.
        m_controller.setState(UpdateState::installing());
        co_return false;
    }
    if (status.state == Status::State::completed && status.resultCode == Status::ResultCode::succeeded)
        co_return true;
    // A cancellation for another cause, or without one, is not ended here but falls through to the
    // settled branch below.
    if (status.state == Status::State::rolledBack ||
        (status.state == Status::State::cancelled && toldWhenCancelled(status.failureCause))) {
        co_await endRolledBackInstall(marker, status);
        co_return false;
    }
    const QString unconfirmed = QStringLiteral("Native helper did not confirm a completed install.");
    const bool settled = status.state == Status::State::cancelled || status.state == Status::State::expired;
    // The transaction ended without an install, so its stage can go. The marker follows only when
    // the removal worked, since it holds the path for another try. The flow then still reaches the
    // failure at the end: a cancelled answer with result succeeded is cleaned up and yet reported
    // as unconfirmed.
    if (status.resultCode == Status::ResultCode::succeeded && settled) {
        const bool cleaned = co_await cleanupRecoveredOwnedStage(marker);
        if (!self)
            co_return false;
        if (cleaned)
            co_await m_controller.clearPendingRecoveryMarker();
        if (!self)
            co_return false;
    }
    if (status.state == Status::State::manualActionRequired) {
        // The install failed and so did the rollback: the marker and the
        // stage stay, and the person is told where both versions are.
        failRecoveredInstall(marker, unconfirmed, marker.appVersion,
                             m_controller.stateFailure(
                                 QStringLiteral("Native helper could not put the previous version back: ") +
                                 status.detail.value_or(QString())));
        m_controller.m_currentVersionText = marker.appVersion;
        m_controller.m_rollbackCause = status.failureCause.value_or(InstallFailureCause::unknown);
        m_controller.m_unfinishedRollback = DesktopUpdaterController::UnfinishedRollback{
            status.previousDirectory.value_or(QString()), status.applicationDirectory.value_or(QString())};
        // The report is the one failRecoveredInstall has just put into the state, so that call
        // must come before this line.
        m_controller.m_rollbackNotice = m_controller.m_state.problemReport;
        // Keeps folders and report together for later checks: while this is set,
        // UpdateCheckRoad::check offers nothing, and it fills the notice again from here when the
        // person asks.
        m_controller.m_standingRollback = DesktopUpdaterController::StandingRollback{
            *m_controller.m_unfinishedRollback, *m_controller.m_rollbackNotice};
        if (!m_controller.m_disposed)
            emit m_controller.changed();
        co_return false;
    }
    // Reached by the settled transactions cleaned above and by the remaining answers, whose marker
    // and stage were left alone.
    failRecoveredInstall(marker, unconfirmed, marker.appVersion);
    co_return false;
}

// The native side put the previous version back, or cancelled the install
// before replacing anything: the install is over. Its marker and stage go,
// the user is told the cause once, and the start's
// check runs as usual, except that a build which failed in a way that
// recurs is not offered again by itself (a full disk or another refusal of
// the file system: not in this run).
QCoro::Task<> InterruptedInstallRecovery::endRolledBackInstall(UpdateInstallRecoveryMarker marker,
                                                               Status status)
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    const InstallFailureCause cause = status.failureCause.value_or(InstallFailureCause::unknown);
    const QString message = rolledBackMessage(cause);
    // Two errors are prepared: this one carries the text for the person and goes into the report,
    // while the one below adds the native side's detail, if there is any, and goes into the
    // record.
    const std::exception_ptr failure = m_controller.stateFailure(message);
    const QString settled = status.state == Status::State::cancelled
                                ? QStringLiteral("Native helper cancelled the install: ")
                                : QStringLiteral("Native helper rolled the install back: ");
    const std::exception_ptr detail =
        status.detail ? m_controller.stateFailure(settled + *status.detail) : failure;
    // The outcome is not tested, because the install is over either way; a kept marker would bring
    // the same transaction up again at the next start.
    co_await cleanupRecoveredOwnedStage(marker);
    if (!self)
        co_return;
    co_await m_controller.clearPendingRecoveryMarker();
    if (!self)
        co_return;
    m_controller.record(Level::error, Stage::install, message, detail);
    // The target is held back under the marker's version and build number, with a flag that says
    // whether the cause recurs. UpdateCheckRoad::runCheck then passes that release over in
    // automatic checks, while a check the person asks for can still offer it.
    if (InstallFailureCauses::recurs(cause) || cause == InstallFailureCause::diskFull ||
        cause == InstallFailureCause::fileSystem)
        m_controller.m_heldBack.hold({marker.updateVersion, marker.updateBuildNumber},
                                     InstallFailureCauses::recurs(cause));
    m_controller.m_currentVersionText = marker.appVersion;
    m_controller.m_rollbackCause = cause;
    // The outcome is shown through the notice and the cause. No state is set here, so the signal
    // has to be sent directly below.
    m_controller.m_rollbackNotice = m_controller.m_diagnostics.buildReport(
        marker.appVersion, failure, marker.stagingPath, marker.updateVersion);
    if (!m_controller.m_disposed)
        emit m_controller.changed();
}

// Judges the install by the version that now runs, then removes the stage, clears the marker and
// goes to idle, in that order. A failure at one of the steps before the clearing returns early, so
// the marker is still there at the next start.
QCoro::Task<> InterruptedInstallRecovery::confirmRelaunchedVersion(UpdateInstallRecoveryMarker marker)
{
    QPointer<DesktopUpdaterController> self(&m_controller);
    const QString unverified = QStringLiteral("Could not verify completed install after relaunch.");
    // Optional so that it can be declared outside the try block; it is set whenever that block
    // ends without an exception.
    std::optional<DesktopVersionInfo> running;
    try {
        running = co_await m_controller.currentVersionInfo();
    } catch (...) {
        if (self)
            failRecoveredInstall(marker, unverified, marker.appVersion, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // With neither a raw version nor a build number there is nothing to hold against the marker,
    // so this is reported as unverified and not as an install that did not complete.
    if (!running->raw().has_value() && !running->buildNumber()) {
        failRecoveredInstall(marker, unverified, marker.appVersion);
        co_return;
    }
    // Set before the comparison, so that the failures below name the version that runs.
    m_controller.m_currentVersionText = running->displayText() ? running->displayText() : marker.appVersion;
    if (!matchesRecoveredTarget(*running, marker)) {
        failRecoveredInstall(marker, QStringLiteral("Pending install did not complete after relaunch."),
                             m_controller.m_currentVersionText);
        co_return;
    }
    const bool cleaned = co_await cleanupRecoveredOwnedStage(marker);
    if (!self)
        co_return;
    // The right version runs, yet a stage that could not be removed still counts as a failure
    // here, and the marker stays to name the folder.
    if (!cleaned) {
        failRecoveredInstall(marker, QStringLiteral("Completed install stage cleanup failed."),
                             m_controller.m_currentVersionText);
        co_return;
    }
    co_await m_controller.clearPendingRecoveryMarker();
    if (self)
        m_controller.setState(UpdateState::idle());
}

// Turns one message into a record, a report and the failed state. A given cause goes into the
// record only; the report and the state carry an error made from the message. The controller is
// not tested for life here, so a caller must do that after its last wait.
void InterruptedInstallRecovery::failRecoveredInstall(const UpdateInstallRecoveryMarker &marker,
                                                      const QString &message,
                                                      std::optional<QString> appVersion,
                                                      std::exception_ptr cause)
{
    const std::exception_ptr failure = m_controller.stateFailure(message);
    m_controller.record(Level::error, Stage::install, message, cause ? cause : failure);
    const UpdateProblemReport report = m_controller.m_diagnostics.buildReport(
        appVersion ? appVersion : marker.appVersion, failure, marker.stagingPath, marker.updateVersion);
    m_controller.setState(UpdateState::failed(failure, report, UpdateState::Step::recovery));
}

// Gives true also when there is nothing to remove, and false only when the removal threw. It may
// return after the controller has gone, so callers test their own pointer before they use it.
QCoro::Task<bool> InterruptedInstallRecovery::cleanupRecoveredOwnedStage(UpdateInstallRecoveryMarker marker)
{
    if (marker.stagingPath.isEmpty())
        co_return true;
    const QString prefix = StagingDirectories::prefix();
    // Cleaning drops a trailing slash, with which fileName() would be empty and the prefix test
    // below would fail.
    QString stage = QDir::cleanPath(marker.stagingPath);
    // The marker may name the staging folder or an entry directly inside it, so at most one step
    // up is taken. With P for the prefix, /tmp/P7f/app becomes /tmp/P7f, and /tmp/P7f stays as it
    // is.
    if (!QFileInfo(stage).fileName().startsWith(prefix))
        stage = QFileInfo(stage).path();
    const QFileInfo info(stage);
    // A folder without the prefix is left alone. exists() follows links and is false for a
    // dangling one, hence the separate test for a link.
    if (!info.fileName().startsWith(prefix) || !(info.exists() || info.isSymLink()))
        co_return true;
    // The nonce is what follows the prefix: for /tmp/P7f it is 7f, with /tmp as the parent.
    const QString nonce = info.fileName().mid(prefix.size());
    const QString parent = info.path();
    QPointer<DesktopUpdaterController> self(&m_controller);
    // Captures copies of the strings and not the object, because the work may still run when the
    // controller has gone.
    std::function<void()> removal = [nonce, parent, stage] {
        StagingDirectories::deleteOwnedStagingDirectory(nonce, parent, stage);
    };
    try {
        co_await runInBackground(std::move(removal));
    } catch (...) {
        if (self)
            m_controller.record(Level::warning, Stage::install,
                                QStringLiteral("Recovered install stage cleanup failed."),
                                std::current_exception());
        co_return false;
    }
    if (self)
        m_controller.record(Level::info, Stage::cleanup,
                            QStringLiteral("Recovered install stage cleanup succeeded."));
    co_return true;
}
