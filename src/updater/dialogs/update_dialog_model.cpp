/*
 * Turns the controller's state into the title, content, progress and buttons of the update
 * dialogs, and turns button keys back into controller calls. The getters work everything out anew
 * on each call, and the controller's changed signal is passed on so that a view knows when to read
 * again. A rollback notice outranks the current state in title, content and buttons. Actions run
 * as coroutines under follow(), which reports a refusal unless the failed state already shows it.
 * The private text helpers use the controller unchecked, so their callers must test it first.
 */
#include "updater/dialogs/update_dialog_model.h"

#include "updater/controller/desktop_updater_controller.h"
#include "updater/core/errors/update_error.h"
#include "updater/core/update_dialog_texts.h"
#include "updater/dialogs/update_failure_texts.h"
#include "updater/io/native_platform_error.h"

#include <QDir>
#include <QFileInfo>

using Kind = UpdateState::Kind;
using UpdateDialogTexts::formatSize;
using UpdateDialogTexts::getLocalizedString;

namespace {

// Packs one button for the view. The key has to match a string tested in trigger() for a click
// passed there to do something; "restart", "viewReport", "close" and "progress" have no branch
// there.
QVariantMap action(const QString &key, const QString &label, const QString &icon, bool enabled = true)
{
    return {{QStringLiteral("key"), key},
            {QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("enabled"), enabled}};
}

} // namespace

UpdateDialogModel::UpdateDialogModel(QObject *parent)
    : QObject(parent)
{
}

QObject *UpdateDialogModel::controllerObject() const
{
    return m_controller.data();
}

void UpdateDialogModel::setControllerObject(QObject *controller)
{
    // qobject_cast gives null for an object of another type, so passing one clears the controller.
    setController(qobject_cast<DesktopUpdaterController *>(controller));
}

void UpdateDialogModel::setController(DesktopUpdaterController *controller)
{
    // Setting the same controller again must stop here: a second connect would make one change of
    // the controller emit changed twice.
    if (m_controller == controller)
        return;
    // Without this, a replaced controller that lives on would still make this model emit changed.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &DesktopUpdaterController::changed, this, &UpdateDialogModel::changed);
    // The second signal is needed as well, because the texts, progress and buttons are all derived
    // from the controller and may differ with the new one.
    emit controllerChanged();
    emit changed();
}

const UpdateState *UpdateDialogModel::state() const
{
    // Null means there is no controller. Otherwise the pointer leads to the controller's own
    // state, not to a copy, so fetch it again rather than keeping it across a call or a wait that
    // may change the state.
    return m_controller ? &m_controller->state() : nullptr;
}

QString UpdateDialogModel::stateName() const
{
    return state() ? UpdateState::kindName(state()->kind) : QString();
}

bool UpdateDialogModel::failed() const
{
    // A failed state under a rollback notice does not count as failed here, so that the notice
    // supplies the title, content and report.
    return state() && state()->kind == Kind::failed && !rollbackNotice();
}

bool UpdateDialogModel::rollbackNotice() const
{
    return m_controller && m_controller->rollbackNotice();
}

bool UpdateDialogModel::canDismissDialog(const UpdateState &state)
{
    // Decides from the state alone; canDismiss() adds the rollback notice. The kinds left to the
    // default, such as downloading, installing and failed, can be closed.
    switch (state.kind) {
    case Kind::available:
    case Kind::readyToInstall:
        return !state.mandatory;
    // This kind has its own flag. Its factories leave mandatory at false, so testing that one
    // would let an enforced fresh install be dismissed.
    case Kind::freshInstallRequired:
        return !state.mandatoryOrEnforced;
    case Kind::blockedBySupportPolicy:
        return false;
    default:
        return true;
    }
}

bool UpdateDialogModel::shouldShowDialog(const DesktopUpdaterController &controller)
{
    const Kind kind = controller.state().kind;
    // Tested before skipUpdate(), so a person who skipped the version still learns that it was
    // rolled back. Skipping silences just the three kinds below, and the remaining kinds do not
    // open a dialog by themselves.
    if (controller.rollbackNotice())
        return true;
    return !controller.skipUpdate() && (kind == Kind::available || kind == Kind::blockedBySupportPolicy ||
                                        kind == Kind::freshInstallRequired);
}

bool UpdateDialogModel::isApprovalRequiredFailure(const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!error)
        return false;
    // What an exception_ptr holds can be examined by rethrowing it, so the throw and both catches
    // stay inside this function. An exception of another type, or a platform error with another
    // code, gives false.
    try {
        std::rethrow_exception(error);
    } catch (const NativePlatformError &platformError) {
        return platformError.code() == QLatin1String("PrivilegedHelperApprovalRequired");
    } catch (...) {
        return false;
    }
}

bool UpdateDialogModel::canDismiss() const
{
    // The order matters: state() is dereferenced after the null test, and a notice can be closed
    // even when the state beneath it is mandatory.
    return !state() || rollbackNotice() || canDismissDialog(*state());
}

QString UpdateDialogModel::text(const std::optional<QString> &given, const QString &fallback) const
{
    // The fallback replaces a missing text, not an empty one: a given empty string is shown as it
    // is.
    return given.value_or(fallback);
}

QString UpdateDialogModel::title() const
{
    if (!m_controller)
        return {};
    const DesktopUpdateLocalization &texts = m_controller->localization();
    // The notice is tested first, as in content() and actions(), so that the three describe the
    // same event.
    if (rollbackNotice())
        return text(texts.rolledBackTitle, QStringLiteral("Update not installed"));
    // A missing approval gets its own title because the person can put it right in the system
    // settings. failureText() and actions() make the same distinction.
    if (failed())
        return isApprovalRequiredFailure(state()->error)
                   ? text(texts.approvalRequiredTitle, QStringLiteral("Administrator approval required"))
                   : failedTitle();
    return text(texts.updateAvailableText, QStringLiteral("Update Available"));
}

QString UpdateDialogModel::failedTitle() const
{
    // Needs a controller; title() and reportTexts() test for one before they call this.
    return text(m_controller->localization().failedTitle, QStringLiteral("Update failed"));
}

QString UpdateDialogModel::content() const
{
    if (!m_controller)
        return {};
    if (rollbackNotice()) {
        // A notice without a version gives an empty string, which leaves a gap in the sentence but
        // does not stop it.
        const QString version = m_controller->rollbackNotice()->updateVersion().value_or(QString());
        // Comes before the texts by cause, because here the person has to move folders by hand.
        // The values fill the {} marks by position, not by name, so the version is passed twice:
        // version, previous folder, version, installed folder. A translation has to keep that
        // order.
        if (const auto &unfinished = m_controller->unfinishedRollback())
            return *getLocalizedString(
                text(m_controller->localization().manualActionText,
                     QStringLiteral(
                         "Version {} could not be taken back out: the previous version is now in {} "
                         "and version {} is still in {}. Close the application, move the previous "
                         "version back to that folder by hand (or install the application again), "
                         "then start it.")),
                {version, unfinished->previousFolder, version, unfinished->installedFolder});
        return *getLocalizedString(rollbackText(), {version});
    }
    if (failed())
        return failureText();
    return contentText();
}

// The notice's content by the cause of the rollback.
QString UpdateDialogModel::rollbackText() const
{
    using Cause = InstallFailureCause;
    const DesktopUpdateLocalization &texts = m_controller->localization();
    // The text returned still has its {} mark, which content() fills with the version.
    // exchangeRefused and didNotStart say that the version will not be offered again, while the
    // other causes invite another try, so a new cause needs wording that fits what the controller
    // does with the build.
    switch (m_controller->rollbackCause()) {
    case Cause::diskFull:
        return text(
            texts.rolledBackDiskFullText,
            QStringLiteral("Version {} could not be installed because the disk is full, so the previous "
                           "version was kept. Free some disk space and try again."));
    case Cause::exchangeRefused:
        return text(texts.rolledBackExchangeRefusedText,
                    QStringLiteral("Version {} could not be installed: the file system of the application "
                                   "folder does not allow replacing it safely, so the previous version was "
                                   "kept. It will not be offered again."));
    case Cause::didNotStart:
        return text(texts.rolledBackDidNotStartText,
                    QStringLiteral("Version {} did not start on this computer, so the previous version was "
                                   "kept. It will not be offered again; a newer version will be."));
    case Cause::interrupted:
        return text(
            texts.rolledBackInterruptedText,
            QStringLiteral("The installation of version {} was interrupted before the new version had "
                           "started, so the previous version was kept. You can install it again."));
    case Cause::filesChanged:
        return text(texts.rolledBackFilesChangedText,
                    QStringLiteral("The files of version {} changed before it had started, so the previous "
                                   "version was put back. You can install it again."));
    case Cause::stageRejected:
        return text(texts.rolledBackStageChangedText,
                    QStringLiteral("The download of version {} changed before it could be installed, so the "
                                   "previous version was kept. You can download it again."));
    // This text and the next say that nothing was changed, since the update had not begun to
    // replace the application.
    case Cause::applicationDidNotEnd:
        return text(texts.notInstalledDidNotEndText,
                    QStringLiteral("Version {} was not installed: the application did not close when the "
                                   "update asked it to, so nothing was changed. You can install it again."));
    case Cause::startedAgain:
        return text(texts.notInstalledStartedAgainText,
                    QStringLiteral("Version {} was not installed: the application was started again before "
                                   "the update could replace it, so nothing was changed. You can install it "
                                   "again."));
    // Also catches causes without a text of their own, so the notice has content for those too.
    default:
        return text(texts.rolledBackMessage,
                    QStringLiteral("Version {} could not be installed, so the previous version was kept. You "
                                   "can try the update again later."));
    }
}

QString UpdateDialogModel::failureText() const
{
    const UpdateState &current = *state();
    // Tested before the blocker and the general texts, because it tells the person which setting
    // to change before trying again.
    if (isApprovalRequiredFailure(current.error))
        return text(m_controller->localization().approvalRequiredMessage,
                    QStringLiteral("Allow this app to run in the background in System Settings > General > "
                                   "Login Items & Extensions, then try the update again."));
    // A hand-off refused because this copy cannot replace itself says why.
    if (current.installBlocker != UpdateState::InstallBlocker::none)
        return installBlockedText(current);
    // There may be no active release by the time a failure is shown; the version passed on is then
    // empty.
    const std::optional<ReleaseDescriptor> &descriptor = m_controller->activeDescriptor();
    return UpdateFailureTexts::content(current, m_controller->localization(),
                                       descriptor ? descriptor->version : QString());
}

QString UpdateDialogModel::contentText() const
{
    const DesktopUpdateLocalization &texts = m_controller->localization();
    // Needs a state, which content() ensures by testing the controller. The tests below run from
    // the special cases to the general offer, and what passes them all gets the two-line text at
    // the end.
    const UpdateState &current = *state();
    // Goes before the release's own message, so that the person reads why this copy cannot replace
    // itself and not just that a download is needed.
    if (current.kind == Kind::freshInstallRequired &&
        current.installBlocker != UpdateState::InstallBlocker::none)
        return installBlockedText(current);
    if (current.kind == Kind::freshInstallRequired) {
        // A message that comes with the release wins over the translated text and is shown
        // unchanged.
        if (current.freshInstall && current.freshInstall->message)
            return *current.freshInstall->message;
        return text(
            texts.freshInstallMessage,
            QStringLiteral(
                "This version cannot safely install the update. Please download the latest version."));
    }
    // Tested ahead of the deadline text below, which would make no sense once the version is
    // blocked.
    if (current.kind == Kind::blockedBySupportPolicy)
        return text(texts.blockedText,
                    QStringLiteral("This version is no longer supported. Please update to continue."));
    // The first mark takes the minimum version and the second the deadline: with a minimum of
    // 2.4.0 the default begins "Please update to version 2.4.0 before". An available update
    // without a policy goes on to the general text.
    if (current.kind == Kind::available && current.supportPolicy)
        return *getLocalizedString(
            texts.supportPolicyText.value_or(QStringLiteral("Please update to version {} before {}.")),
            {current.supportPolicy->minimumSupportedVersion,
             UpdateDialogTexts::formatDesktopUpdateDateTime(current.supportPolicy->enforcedAfter)});
    const std::optional<ReleaseDescriptor> &descriptor = m_controller->activeDescriptor();
    // During a download the size comes from the running transfer, otherwise from the release. A
    // negative length such as -1 counts as 0, and so does a missing release.
    const qint64 bytes = current.kind == Kind::downloading ? current.total
                         : descriptor                      ? std::max<qint64>(descriptor->artifact.length, 0)
                                                           : 0;
    // A dialog left open through a new check may have no release: its name
    // and version then stay empty.
    const QString name = descriptor ? descriptor->appName : QString();
    const QString version = descriptor ? descriptor->version : QString();
    // The two texts are translated apart, so each stands on its own line as
    // written rather than being joined into one sentence.
    return *getLocalizedString(texts.newVersionAvailableText.value_or(QStringLiteral("{} {} is available")),
                               {name, version}) +
           QLatin1Char('\n') +
           *getLocalizedString(texts.newVersionLongText.value_or(QStringLiteral(
                                   "New version is ready to download, click the button below to start "
                                   "downloading. This will download {} of data.")),
                               {formatSize(bytes)});
}

QString UpdateDialogModel::installBlockedText(const UpdateState &current) const
{
    using Blocker = UpdateState::InstallBlocker;
    const DesktopUpdateLocalization &texts = m_controller->localization();
    const std::optional<ReleaseDescriptor> &descriptor = m_controller->activeDescriptor();
    const QString version = descriptor ? descriptor->version : QString();
    // Serves a fresh install through contentText() and a refused hand-off through failureText().
    // Both call it with a blocker other than none.
    switch (current.installBlocker) {
    case Blocker::packaged:
        return *getLocalizedString(
            text(texts.packagedText,
                 QStringLiteral("This copy was installed by your system's package manager. Version "
                                "{} comes through it: update with your package manager.")),
            {version});
    case Blocker::buildTree:
        return *getLocalizedString(
            text(texts.buildTreeText,
                 QStringLiteral("This copy runs from a build tree, so it cannot update itself. "
                                "Download version {} and install it in your home folder.")),
            {version});
    case Blocker::helperMissing:
        return *getLocalizedString(
            text(texts.helperMissingText,
                 QStringLiteral("The update helper is missing beside this copy, so it cannot "
                                "update itself. Download version {} and install it fresh.")),
            {version});
    // Here the folder comes first and the version second. The three texts above take the version
    // alone, so values and marks have to be changed together.
    case Blocker::exchangeUnsupported:
        return *getLocalizedString(
            text(texts.exchangeUnsupportedText,
                 QStringLiteral("This copy is installed in {}, on a file system that cannot swap in a new "
                                "version in one step, so it cannot update itself. Download version {} and "
                                "install it in your home folder.")),
            {current.applicationFolder, version});
    // Takes three values in order: the application folder, the home folder and the version.
    case Blocker::outsideHome:
        return *getLocalizedString(
            text(texts.outsideHomeText,
                 QStringLiteral(
                     "This copy is installed in {}, outside your home folder {}, so it cannot update "
                     "itself. Download version {} and install it in your home folder.")),
            {current.applicationFolder, QDir::homePath(), version});
    // The second value is the parent: for /opt/example/app, path() gives /opt/example. With a
    // slash at the end it would give the folder itself, so applicationFolder is expected without
    // one.
    case Blocker::parentNotWritable:
        return *getLocalizedString(
            text(texts.parentNotWritableText,
                 QStringLiteral(
                     "This copy is installed in {}, inside {}, which your user cannot change, so the "
                     "new version cannot be put beside it. Download version {} and install it in "
                     "your home folder.")),
            {current.applicationFolder, QFileInfo(current.applicationFolder).path(), version});
    // Handles systemCopy, whose text is also the one shown for a blocker added without a case
    // here.
    default:
        return *getLocalizedString(
            text(texts.systemCopyText,
                 QStringLiteral(
                     "This copy is installed in {}, which your user cannot replace, so it cannot update "
                     "itself. Download version {} and install it in your home folder.")),
            {current.applicationFolder, version});
    }
}

bool UpdateDialogModel::downloading() const
{
    return state() && state()->kind == Kind::downloading;
}

double UpdateDialogModel::downloadFraction(qint64 received, qint64 total)
{
    // A total of zero or less gives 0, which avoids dividing by zero before the size is known. 50
    // of 200 bytes gives 0.25.
    return total > 0 ? double(received) / double(total) : 0;
}

QString UpdateDialogModel::downloadLabel(qint64 received, qint64 total)
{
    // Multiplies before dividing, because whole-number division would otherwise give 0 until the
    // end: 1 of 3 bytes is 100 / 3 = 33. The result is rounded down, so 999 of 1000 shows 99% and
    // not 100%.
    const qint64 percent = total > 0 ? received * 100 / total : 0;
    // Both sizes go in through one arg() call, so the text of one is not searched for the place of
    // the other.
    return QStringLiteral("%1% (%2 / %3)").arg(percent).arg(formatSize(received), formatSize(total));
}

double UpdateDialogModel::progress() const
{
    return downloading() ? downloadFraction(state()->received, state()->total) : 0;
}

QString UpdateDialogModel::progressLabel() const
{
    return downloading() ? downloadLabel(state()->received, state()->total) : QString();
}

QVariantList UpdateDialogModel::actions() const
{
    if (!m_controller)
        return {};
    const DesktopUpdateLocalization &texts = m_controller->localization();
    const UpdateState &current = *state();
    QVariantList list;
    // Folders left for the person's hand are not installed over again.
    if (rollbackNotice() && m_controller->unfinishedRollback())
        return list << reportActions();
    // The state beneath the notice is ignored here, so its own buttons, such as "download", do not
    // appear beside these.
    if (rollbackNotice())
        return list << action(QStringLiteral("installAgain"),
                              text(texts.installAgainText, QStringLiteral("Try again")),
                              QStringLiteral("refresh"))
                    << reportActions();
    switch (current.kind) {
    case Kind::downloading:
        // A disabled button that shows the progress as its label, standing where the download
        // button was.
        list << action(QStringLiteral("progress"), progressLabel(), QString(), false);
        break;
    case Kind::readyToInstall:
        // The restart goes through a question first: restartWarning() gives its texts and
        // confirmRestart() starts the install. The button is disabled while an install runs.
        list << action(QStringLiteral("restart"),
                       text(texts.restartText, QStringLiteral("Restart to update")),
                       QStringLiteral("restart_alt"), !m_controller->installRunning());
        break;
    case Kind::freshInstallRequired:
        // The same condition as in canDismissDialog(), so the button appears just when the dialog
        // may be closed.
        if (!current.mandatoryOrEnforced)
            list << action(QStringLiteral("dismissFresh"),
                           text(texts.warningCancelText, QStringLiteral("Not now")), QStringLiteral("close"));
        // Without a fresh install there is no address to open, as for a packaged copy. If the
        // update is enforced too, the list stays empty and the dialog has text alone.
        if (current.freshInstall)
            list << action(QStringLiteral("downloadLatest"),
                           text(texts.downloadLatestText, QStringLiteral("Download latest")),
                           QStringLiteral("open_in_new"));
        break;
    case Kind::failed:
        // After a missing approval the install itself can be tried again, so "tryAgain" leads to
        // confirmRestart(). Other failures start over with a new check.
        if (isApprovalRequiredFailure(current.error))
            list << action(QStringLiteral("openSettings"),
                           text(texts.openSettingsText, QStringLiteral("Open settings")),
                           QStringLiteral("settings"))
                 << action(QStringLiteral("tryAgain"), text(texts.tryAgainText, QStringLiteral("Try again")),
                           QStringLiteral("refresh"), !m_controller->installRunning());
        else
            list << action(QStringLiteral("checkAgain"),
                           text(texts.checkAgainText, QStringLiteral("Check again")),
                           QStringLiteral("refresh"));
        list << reportActions();
        break;
    // Meant for available and blockedBySupportPolicy, but idle, checking and installing end up
    // here too.
    default: {
        // The mandatory flag is read for available alone; a blocked version counts as mandatory
        // without it. Either way "skip" is left out and "download" remains.
        const bool mandatory = current.kind == Kind::blockedBySupportPolicy ||
                               (current.kind == Kind::available && current.mandatory);
        if (!mandatory)
            list << action(QStringLiteral("skip"),
                           text(texts.skipThisVersionText, QStringLiteral("Skip this version")),
                           QStringLiteral("close"));
        list << action(QStringLiteral("download"), text(texts.downloadText, QStringLiteral("Download")),
                       QStringLiteral("download"), !m_controller->downloadRunning());
    }
    }
    return list;
}

// "View report" and "Close", which end every failure and notice.
QVariantList UpdateDialogModel::reportActions() const
{
    const DesktopUpdateLocalization &texts = m_controller->localization();
    return {action(QStringLiteral("viewReport"), text(texts.viewReportText, QStringLiteral("View report")),
                   QStringLiteral("description")),
            action(QStringLiteral("close"), text(texts.closeText, QStringLiteral("Close")), QString())};
}

QVariantMap UpdateDialogModel::reportTexts() const
{
    if (!m_controller)
        return {};
    const DesktopUpdateLocalization &texts = m_controller->localization();
    // The title is the general failure title, even when the dialog's own title speaks of approval
    // or of a rollback.
    return {
        {QStringLiteral("title"), failedTitle()},
        {QStringLiteral("intro"),
         text(texts.reportIntroText,
              QStringLiteral("The update could not be completed. You can try again, copy a redacted local "
                             "report, or send it through an app-owned reporting flow."))},
        {QStringLiteral("details"), text(texts.technicalDetailsText, QStringLiteral("Technical details"))},
        {QStringLiteral("copy"), text(texts.copyReportText, QStringLiteral("Copy report"))},
        {QStringLiteral("copied"), text(texts.reportCopiedText, QStringLiteral("Report copied"))},
        {QStringLiteral("retry"), text(texts.tryAgainText, QStringLiteral("Try again"))},
        {QStringLiteral("close"), text(texts.closeText, QStringLiteral("Close"))},
    };
}

QString UpdateDialogModel::problemReportText() const
{
    // A notice brings its own report, which has to be taken first because failed() is false while
    // a notice is present.
    if (rollbackNotice())
        return m_controller->rollbackNotice()->toPlainText();
    // A failed state may lack a report, and the text is then empty.
    if (!failed() || !state()->problemReport)
        return {};
    return state()->problemReport->toPlainText();
}

bool UpdateDialogModel::rightToLeft() const
{
    return m_controller && m_controller->localization().textDirection == Qt::RightToLeft;
}

void UpdateDialogModel::trigger(const QString &key)
{
    // Past this point there is a state as well, which openDownloadFailedText() relies on. A key
    // without a branch is ignored.
    if (!m_controller)
        return;
    // The tasks follow() returns are dropped on purpose: a QCoro coroutine starts at once and runs
    // on without its task object. The refusal text is put together at the click, so a later state
    // change does not alter it. The test of downloadRunning() repeats the one in actions(), since
    // a click can arrive before the view has disabled the button.
    if (key == QLatin1String("skip") || key == QLatin1String("dismissFresh"))
        follow(m_controller->makeSkipUpdate(), actionRefusedText());
    else if (key == QLatin1String("download") && !m_controller->downloadRunning())
        follow(m_controller->downloadUpdate(), actionRefusedText());
    else if (key == QLatin1String("downloadLatest"))
        follow(m_controller->openFreshInstallDownload(), openDownloadFailedText());
    else if (key == QLatin1String("checkAgain"))
        follow(m_controller->checkVersion(), actionRefusedText());
    else if (key == QLatin1String("installAgain"))
        installAgain();
    else if (key == QLatin1String("openSettings"))
        follow(m_controller->openMacOSBackgroundItemsSettings(), actionRefusedText());
    else if (key == QLatin1String("tryAgain"))
        confirmRestart();
}

// The person asks for the rolled-back build again: the notice goes, and a
// check offers it even when it is held back.
void UpdateDialogModel::installAgain()
{
    // Has to go before the check: while the notice stands it outranks the state, and a new offer
    // would remain hidden behind it.
    m_controller->dismissRollbackNotice();
    follow(m_controller->checkVersion(), actionRefusedText());
}

QVariantMap UpdateDialogModel::restartWarning() const
{
    if (!m_controller)
        return {};
    const DesktopUpdateLocalization &texts = m_controller->localization();
    // When the dialog cannot be dismissed, the cancel button reads "Save first" instead of "Not
    // now", as the restart can be put off but not declined.
    const bool mandatory = !canDismiss();
    return {
        {QStringLiteral("mandatory"), mandatory},
        {QStringLiteral("title"), text(texts.warningTitleText, QStringLiteral("Restart required"))},
        {QStringLiteral("content"),
         text(texts.restartWarningText, QStringLiteral("A restart is required to complete the installation.\n"
                                                       "Unsaved changes will be lost. Restart now?"))},
        {QStringLiteral("cancel"), mandatory ? text(texts.saveFirstText, QStringLiteral("Save first"))
                                             : text(texts.warningCancelText, QStringLiteral("Not now"))},
        {QStringLiteral("confirm"), text(texts.warningConfirmText, QStringLiteral("Restart"))},
    };
}

void UpdateDialogModel::confirmRestart()
{
    // Reached from the restart question and from "tryAgain". The test keeps a second click from
    // starting another install while one runs.
    if (m_controller && !m_controller->installRunning())
        follow(m_controller->restartApp(), actionRefusedText());
}

QString UpdateDialogModel::actionRefusedText() const
{
    return text(m_controller->localization().actionRefusedText,
                QStringLiteral("This cannot be done at this point of the update."));
}

QString UpdateDialogModel::openDownloadFailedText() const
{
    // The address is put into the text so that the person can open it by hand. Without a fresh
    // install it is empty.
    const UpdateState &current = *state();
    const QString address = current.freshInstall ? current.freshInstall->downloadUrl.toString() : QString();
    return *getLocalizedString(
        text(m_controller->localization().openDownloadFailedText,
             QStringLiteral("The download page could not be opened. Open {} in your web browser.")),
        {address});
}

// The refusal's own text is English and goes to the log; the person reads `refused`.
QCoro::Task<> UpdateDialogModel::follow(QCoro::Task<> action, QString refused)
{
    // The model may be destroyed while the action runs, so after the wait it is reached through
    // this guarded pointer and not through `this`. For the same reason both parameters are taken
    // by value: they live in the coroutine, while references could outlast what they refer to.
    QPointer<UpdateDialogModel> self(this);
    try {
        co_await std::move(action);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The pointer is tested first, then whether the dialog already shows this failure as its
        // state. Without the second test the person would be told twice about one error.
        if (self && !self->shownByState(failure)) {
            self->m_logger.warning(QStringLiteral("Update action refused: ") + updateFailureText(failure));
            emit self->actionRefused(refused);
        }
    }
}

bool UpdateDialogModel::shownByState(const std::exception_ptr &failure) const
{
    const UpdateState *current = state();
    // Two exception_ptr values are equal when they refer to the same exception object; an equal
    // type or message is not enough. A controller that stores a copy in its state and throws
    // another would have the failure reported here again.
    return current && current->kind == Kind::failed && current->error == failure;
}
