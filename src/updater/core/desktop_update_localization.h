#pragma once

#include <QString>
#include <Qt>
#include <optional>

// The texts of the update dialogs and of the problem-report dialog. The
// application fills them all from the translation tables in the client's
// language; every text left unset falls back to the updater's own fixed
// English text.
struct DesktopUpdateLocalization {
    std::optional<Qt::LayoutDirection> textDirection;
    std::optional<QString> updateAvailableText;
    std::optional<QString> newVersionAvailableText;
    std::optional<QString> newVersionLongText;
    std::optional<QString> restartText;
    std::optional<QString> warningTitleText;
    std::optional<QString> restartWarningText;
    std::optional<QString> warningCancelText;
    std::optional<QString> warningConfirmText;
    // The notice of an install the native side rolled back: title, the
    // content with the version by the cause (the message for a cause without
    // its own text), and the button that offers the build again.
    std::optional<QString> rolledBackTitle;
    std::optional<QString> rolledBackMessage;
    std::optional<QString> rolledBackDiskFullText;
    std::optional<QString> rolledBackExchangeRefusedText;
    std::optional<QString> rolledBackDidNotStartText;
    std::optional<QString> rolledBackInterruptedText;
    std::optional<QString> rolledBackFilesChangedText;
    std::optional<QString> rolledBackStageChangedText;
    // A rollback that could not put the previous version back: the version,
    // the previous version's folder, the version again and the installed folder.
    std::optional<QString> manualActionText;
    // A download refused for want of free space: the version, the megabytes
    // needed, the folder and the megabytes free.
    std::optional<QString> notEnoughSpaceText;
    std::optional<QString> installAgainText;
    // A copy that cannot replace itself, by its reason: the system copy's
    // folder and the version, or the version alone; a copy outside the home
    // folder names its folder, the home and the version; one whose parent
    // folder is not the user's names its folder, that parent and the version.
    std::optional<QString> systemCopyText;
    std::optional<QString> buildTreeText;
    std::optional<QString> helperMissingText;
    std::optional<QString> exchangeUnsupportedText;
    std::optional<QString> packagedText;
    std::optional<QString> outsideHomeText;
    std::optional<QString> parentNotWritableText;
    std::optional<QString> saveFirstText;
    std::optional<QString> downloadLatestText;
    std::optional<QString> freshInstallMessage;
    std::optional<QString> supportPolicyText;
    std::optional<QString> blockedText;
    std::optional<QString> skipThisVersionText;
    std::optional<QString> downloadText;
    std::optional<QString> approvalRequiredTitle;
    std::optional<QString> approvalRequiredMessage;
    std::optional<QString> openSettingsText;
    std::optional<QString> tryAgainText;
    // The failure layout: its title (also the problem report's), the content
    // of a failure without a cause of its own, and its buttons.
    std::optional<QString> failedTitle;
    std::optional<QString> failedMessage;
    std::optional<QString> checkAgainText;
    std::optional<QString> viewReportText;
    std::optional<QString> closeText;
    // A failure's content by its cause: the update server unreachable, its
    // release information refused, a download that could not be completed or
    // did not match its release (the version), an archive that holds a path
    // outside its folder (the version), a staged download that changed
    // before the install (the version).
    std::optional<QString> unreachableText;
    std::optional<QString> indexRefusedText;
    std::optional<QString> downloadFailedText;
    std::optional<QString> unsafePathText;
    std::optional<QString> stageChangedText;
    // The notice of an install the native side never began, with the version:
    // the application did not end for it, or was started again meanwhile.
    std::optional<QString> notInstalledDidNotEndText;
    std::optional<QString> notInstalledStartedAgainText;
    // The problem-report dialog: its explanation, its details toggle, its
    // copy button and the confirmation of a copy. The report itself stays in
    // English: it is written for support.
    std::optional<QString> reportIntroText;
    std::optional<QString> technicalDetailsText;
    std::optional<QString> copyReportText;
    std::optional<QString> reportCopiedText;
    // An action the controller refused: the download page that could not be
    // opened (its address), and any other.
    std::optional<QString> openDownloadFailedText;
    std::optional<QString> actionRefusedText;
};
