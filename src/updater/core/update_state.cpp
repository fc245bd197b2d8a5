/*
 * Builds the update states that carry data and translates enum values to and from names. The
 * factories start from withKind, which makes a default state and sets its kind, and then fill in
 * what that kind uses, so unrelated fields keep their defaults. Code that reads a state therefore
 * looks at kind first and then at the fields belonging to it.
 */
#include "updater/core/update_state.h"

#include <QHash>

UpdateState UpdateState::available(bool mandatory, std::optional<ReleaseSupportPolicy> policy)
{
    UpdateState state = withKind(Kind::available);
    state.mandatory = mandatory;
    state.supportPolicy = std::move(policy);
    return state;
}

UpdateState UpdateState::freshInstallRequired(ReleaseFreshInstall freshInstall, bool mandatoryOrEnforced)
{
    UpdateState state = withKind(Kind::freshInstallRequired);
    state.freshInstall = std::move(freshInstall);
    state.mandatoryOrEnforced = mandatoryOrEnforced;
    return state;
}

UpdateState UpdateState::installBlocked(InstallBlocker blocker, QString applicationFolder,
                                        std::optional<ReleaseFreshInstall> freshInstall,
                                        bool mandatoryOrEnforced)
{
    // Shares its kind with freshInstallRequired(), so a switch on kind treats both alike. A
    // blocker other than none tells the two apart.
    UpdateState state = withKind(Kind::freshInstallRequired);
    state.installBlocker = blocker;
    state.applicationFolder = std::move(applicationFolder);
    state.freshInstall = std::move(freshInstall);
    state.mandatoryOrEnforced = mandatoryOrEnforced;
    return state;
}

UpdateState UpdateState::downloading(qint64 received, qint64 total)
{
    // Both byte counts are kept as given. A total of zero or less is accepted, and
    // UpdateDialogModel then shows 0%.
    UpdateState state = withKind(Kind::downloading);
    state.received = received;
    state.total = total;
    return state;
}

UpdateState UpdateState::readyToInstall(bool mandatory)
{
    UpdateState state = withKind(Kind::readyToInstall);
    state.mandatory = mandatory;
    return state;
}

UpdateState UpdateState::failed(std::exception_ptr error, UpdateProblemReport report, Step step)
{
    UpdateState state = withKind(Kind::failed);
    // UpdateDialogModel compares this pointer with the exception an action ended with, so it must
    // refer to that same exception object for the failure to count as already shown.
    state.error = std::move(error);
    state.problemReport = std::move(report);
    state.failedStep = step;
    return state;
}

std::optional<UpdateState::InstallBlocker> UpdateState::installBlockerNamed(const QString &reason)
{
    // Built on the first call and reused afterwards. Matching is exact, case included, and some
    // names differ from their value: "HelperUnavailable" gives helperMissing.
    static const QHash<QString, InstallBlocker> blockers{
        {QStringLiteral("Packaged"), InstallBlocker::packaged},
        {QStringLiteral("BuildTree"), InstallBlocker::buildTree},
        {QStringLiteral("HelperUnavailable"), InstallBlocker::helperMissing},
        {QStringLiteral("ExchangeUnsupported"), InstallBlocker::exchangeUnsupported},
        {QStringLiteral("OutsideHome"), InstallBlocker::outsideHome},
        {QStringLiteral("ParentFolderNotWritable"), InstallBlocker::parentNotWritable},
        {QStringLiteral("ApplicationFolderNotWritable"), InstallBlocker::systemCopy},
    };
    const auto found = blockers.constFind(reason);
    // An unknown name gives nullopt, not InstallBlocker::none, so the caller can tell it from a
    // real value.
    if (found == blockers.cend())
        return std::nullopt;
    return *found;
}

QString UpdateState::kindName(Kind kind)
{
    // Without a default label, compilers that check switches can warn about a kind added without a
    // name.
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("UpdateIdle");
    case Kind::checking:
        return QStringLiteral("UpdateChecking");
    case Kind::available:
        return QStringLiteral("UpdateAvailable");
    case Kind::blockedBySupportPolicy:
        return QStringLiteral("UpdateBlockedBySupportPolicy");
    case Kind::freshInstallRequired:
        return QStringLiteral("UpdateFreshInstallRequired");
    case Kind::downloading:
        return QStringLiteral("UpdateDownloading");
    case Kind::readyToInstall:
        return QStringLiteral("UpdateReadyToInstall");
    case Kind::installing:
        return QStringLiteral("UpdateInstalling");
    case Kind::failed:
        return QStringLiteral("UpdateFailed");
    }
    return {};
}
