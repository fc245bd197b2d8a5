#include "updater/native/application_folder_swap.h"

#include <QCoreApplication>
#include <cstdio>

// The update helper: started detached by the application's native installer
// with "--record <path>", it installs that transaction once the application
// has ended and relaunches it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype index = arguments.indexOf(QStringLiteral("--record"));
    if (index < 0 || index + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: quorvane-update-helper --record <install transaction record>\n");
        return 2;
    }
    const QString recordPath = arguments.at(index + 1);
    try {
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
