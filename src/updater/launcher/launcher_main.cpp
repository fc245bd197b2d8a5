#include "core/link_arguments.h"
#include "updater/native/interrupted_install.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>
#include <vector>

// The command the desktop entry of a copy that updates itself runs, beside
// the executable: it reaches an interrupted update even when the executable
// that update installed cannot start at all (InterruptedInstall), and
// otherwise starts the application with its own arguments. A link it was
// started with (by quorvane-open, in a pipe) goes on in a pipe of its own,
// never in the arguments or the environment.
int main(int argc, char *argv[])
{
    const QString link = LinkArguments::takeOut(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
    InterruptedInstall::handOver(argc, argv);
    const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    QByteArray application = QFile::encodeName(folder + QStringLiteral("/quorvane"));
    std::vector<char *> arguments(argv, argv + argc);
    arguments.front() = application.data();
    QByteArray handed = LinkArguments::handOn(link);
    if (!handed.isEmpty())
        arguments.push_back(handed.data());
    arguments.push_back(nullptr);
    ::execv(arguments.front(), arguments.data());
    std::perror("quorvane-launcher: cannot start quorvane");
    return 127;
}
