#include "updater/native/application_folder_swap.h"
#include "updater/native/helper_stop_points.h"
#include "updater/native/helper_time_limits.h"
#include "updater/native/interrupted_install.h"

#include <QCoreApplication>
#include <cstdio>

// The update helper. Started detached by the application's native installer
// with "--record <path>", it installs that transaction once the application
// has ended and relaunches it. Started with "--resume --record <path> --
// <arguments>" by a start that found the transaction exchanged but no longer
// watched (InterruptedInstall), it takes it over and starts the application
// with those arguments.
int main(int argc, char *argv[])
{
    HelperStopPoints::takeFromEnvironment();
    HelperTimeLimits::takeFromEnvironment();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype index = arguments.indexOf(QStringLiteral("--record"));
    if (index < 0 || index + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: quorvane-update-helper [--resume] --record <install transaction record> "
                             "[-- <arguments>]\n");
        return 2;
    }
    const QString recordPath = arguments.at(index + 1);
    const bool resume = arguments.contains(QStringLiteral("--resume"));
    const qsizetype rest = arguments.indexOf(QStringLiteral("--"));
    try {
        if (resume) {
            const std::optional<InstallTransactionRecord> taken = InterruptedInstall::takeOver(recordPath);
            if (!taken) {
                std::fprintf(stderr, "quorvane-update-helper: no interrupted transaction\n");
                return 1;
            }
            return ApplicationFolderSwap(*taken, recordPath)
                .resume(rest < 0 ? QStringList() : arguments.mid(rest + 1));
        }
        const std::optional<InstallTransactionRecord> record = InstallTransactionRecord::read(recordPath);
        if (!record || record->state != NativeInstallTransactionStatus::State::prepared) {
            std::fprintf(stderr, "quorvane-update-helper: no prepared transaction\n");
            return 1;
        }
        return ApplicationFolderSwap(*record, recordPath).run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quorvane-update-helper: %s\n", error.what());
        return 1;
    }
}
