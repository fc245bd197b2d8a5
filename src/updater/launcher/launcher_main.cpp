#include "core/link_arguments.h"
#include "updater/native/interrupted_install.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

// The command the desktop entry of a copy that updates itself runs, beside
// the executable: it reaches an interrupted update even when the executable
// that update installed cannot start at all (InterruptedInstall), and
// otherwise starts the application with its own arguments. A link it was
// started with goes on in the environment, never in the arguments.
int main(int argc, char *argv[])
{
    LinkArguments::handOn(LinkArguments::takeOut(argc, argv));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
    InterruptedInstall::handOver(argc, argv);
    const QString folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
    QByteArray application = QFile::encodeName(folder + QStringLiteral("/quorvane"));
    argv[0] = application.data();
    ::execv(argv[0], argv);
    std::perror("quorvane-launcher: cannot start quorvane");
    return 127;
}
