/*
 * Fills a DesktopUpdateLocalization by looking up keys under "UPDATER." in the shared
 * TranslationProvider. The result is a snapshot of plain strings: after a language change the
 * function has to be called again and the new result handed on. Fields that are not assigned here,
 * such as textDirection, keep their defaults.
 */
#include "updater/dialogs/translated_update_texts.h"

#include "i18n/translation_provider.h"

DesktopUpdateLocalization translatedUpdateTexts()
{
    const TranslationProvider &translations = TranslationProvider::instance();
    const auto text = [&translations](const char *key) {
        // text("RESTART") looks up "UPDATER.RESTART". The optional holds a value whatever the
        // provider returns, so the English fallbacks in UpdateDialogModel do not step in for these
        // fields, not even for an empty string.
        return std::optional<QString>(translations.text(QStringLiteral("UPDATER.") + QLatin1String(key)));
    };
    DesktopUpdateLocalization texts;
    texts.updateAvailableText = text("UPDATE_AVAILABLE");
    texts.newVersionAvailableText = text("NEW_VERSION_AVAILABLE");
    texts.newVersionLongText = text("NEW_VERSION_LONG");
    texts.restartText = text("RESTART");
    texts.warningTitleText = text("WARNING_TITLE");
    texts.restartWarningText = text("RESTART_WARNING");
    // Serves two buttons: the cancel button of an optional restart and "dismissFresh" of a fresh
    // install.
    texts.warningCancelText = text("WARNING_CANCEL");
    texts.warningConfirmText = text("WARNING_CONFIRM");
    texts.rolledBackTitle = text("ROLLED_BACK_TITLE");
    texts.rolledBackMessage = text("ROLLED_BACK_MESSAGE");
    texts.rolledBackDiskFullText = text("ROLLED_BACK_DISK_FULL");
    texts.rolledBackExchangeRefusedText = text("ROLLED_BACK_EXCHANGE_REFUSED");
    texts.rolledBackDidNotStartText = text("ROLLED_BACK_DID_NOT_START");
    texts.rolledBackInterruptedText = text("ROLLED_BACK_INTERRUPTED");
    texts.rolledBackFilesChangedText = text("ROLLED_BACK_FILES_CHANGED");
    texts.rolledBackStageChangedText = text("ROLLED_BACK_STAGE_CHANGED");
    texts.installAgainText = text("INSTALL_AGAIN");
    texts.systemCopyText = text("SYSTEM_COPY");
    texts.buildTreeText = text("BUILD_TREE");
    texts.helperMissingText = text("HELPER_MISSING");
    texts.exchangeUnsupportedText = text("EXCHANGE_UNSUPPORTED");
    texts.packagedText = text("PACKAGED");
    texts.outsideHomeText = text("OUTSIDE_HOME");
    texts.parentNotWritableText = text("PARENT_NOT_WRITABLE");
    texts.manualActionText = text("MANUAL_ACTION");
    texts.notEnoughSpaceText = text("NOT_ENOUGH_SPACE");
    // Takes the place of warningCancelText in the restart warning when the update is mandatory.
    texts.saveFirstText = text("SAVE_FIRST");
    texts.downloadLatestText = text("DOWNLOAD_LATEST");
    texts.freshInstallMessage = text("FRESH_INSTALL_MESSAGE");
    texts.supportPolicyText = text("SUPPORT_POLICY");
    texts.blockedText = text("BLOCKED");
    texts.skipThisVersionText = text("SKIP_THIS_VERSION");
    texts.downloadText = text("DOWNLOAD");
    texts.approvalRequiredTitle = text("APPROVAL_REQUIRED_TITLE");
    texts.approvalRequiredMessage = text("APPROVAL_REQUIRED_MESSAGE");
    texts.openSettingsText = text("OPEN_SETTINGS");
    texts.tryAgainText = text("TRY_AGAIN");
    texts.failedTitle = text("FAILED_TITLE");
    texts.failedMessage = text("FAILED_MESSAGE");
    texts.checkAgainText = text("CHECK_AGAIN");
    texts.viewReportText = text("VIEW_REPORT");
    texts.closeText = text("CLOSE");
    // From here to stageChangedText the keys start with FAILED_, which the field names leave out
    // or place differently: FAILED_DOWNLOAD fills downloadFailedText.
    texts.unreachableText = text("FAILED_UNREACHABLE");
    texts.indexRefusedText = text("FAILED_INDEX_REFUSED");
    texts.downloadFailedText = text("FAILED_DOWNLOAD");
    texts.unsafePathText = text("FAILED_UNSAFE_PATH");
    // Separate from rolledBackStageChangedText, which the rollback notice shows for a rejected
    // stage.
    texts.stageChangedText = text("FAILED_STAGE_CHANGED");
    // The rollback notice uses this text and the next for causes where nothing was changed on
    // disk.
    texts.notInstalledDidNotEndText = text("NOT_INSTALLED_DID_NOT_END");
    texts.notInstalledStartedAgainText = text("NOT_INSTALLED_STARTED_AGAIN");
    texts.reportIntroText = text("REPORT_INTRO");
    texts.technicalDetailsText = text("TECHNICAL_DETAILS");
    texts.copyReportText = text("COPY_REPORT");
    texts.reportCopiedText = text("REPORT_COPIED");
    texts.openDownloadFailedText = text("OPEN_DOWNLOAD_FAILED");
    texts.actionRefusedText = text("ACTION_REFUSED");
    return texts;
}
