#pragma once

#include <QString>
#include <Qt>
#include <optional>

// The texts of the update dialogs. Start-up fills those up to `parentNotWritableText`
// from the translations once; every text left unset falls back to the updater's own
// fixed English text.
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
};
