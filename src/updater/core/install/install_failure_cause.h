#pragma once

#include <QString>
#include <optional>

// Why the native side put the previous version back, or never replaced it
// (a cancelled transaction), as its transaction status names it
// ("failureCause"). The person is told the cause, and a cause that lies in
// the release or in this computer's file system holds the same build back
// from later automatic offers.
enum class InstallFailureCause {
    unknown,
    // The disk (or the user's quota) had no room for the new tree.
    diskFull,
    // The file system of the application folder refused the atomic exchange.
    exchangeRefused,
    // The new version ended, crashed or did not show its window in time.
    didNotStart,
    // The helper stopped (a logout, a power loss) before the new version confirmed.
    interrupted,
    // The installed files changed between the exchange and the confirmation.
    filesChanged,
    // The staged release no longer matched what was verified.
    stageRejected,
    // Cancelled: the application did not end while the helper waited for it.
    applicationDidNotEnd,
    // Cancelled: the application was started again before the helper took
    // the install over.
    startedAgain,
    // The file system refused a step for another reason than a full disk (a
    // read-only or failing disk, a permission), or the helper could not
    // record why it put the previous version back.
    fileSystem,
};

namespace InstallFailureCauses {

QString name(InstallFailureCause cause);
// None for a text that names no cause.
std::optional<InstallFailureCause> fromName(const QString &name);
// Whether trying the same build again on this computer fails the same way.
bool recurs(InstallFailureCause cause);
// The cause of a file-system call that failed with that errno value: a full
// disk or quota, or another refusal of the file system.
InstallFailureCause ofErrorNumber(int errorNumber);

} // namespace InstallFailureCauses
