#include "peers/status_notifier_watcher.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

// Runs a command while serving a desktop tray host on the session bus:
// `status_notifier_watcher [--host-later] <program> [arguments...]` ends with
// the command's exit status, or 2 when the watcher cannot start. With
// --host-later the watcher has no host until one registers with it.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList command = app.arguments().mid(1);
    const bool hostLater = !command.isEmpty() && command.first() == QStringLiteral("--host-later");
    if (hostLater)
        command.removeFirst();
    if (command.isEmpty()) {
        std::fputs("usage: status_notifier_watcher [--host-later] <program> [arguments...]\n", stderr);
        return 2;
    }
    StatusNotifierWatcher watcher(QDBusConnection::sessionBus(), !hostLater);
    if (!watcher.publish()) {
        std::fputs("status_notifier_watcher: the watcher name is taken or there is no session bus\n", stderr);
        return 2;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&child, &QProcess::finished, &app, [&app](int exitCode, QProcess::ExitStatus status) {
        app.exit(status == QProcess::NormalExit ? exitCode : 1);
    });
    QObject::connect(&child, &QProcess::errorOccurred, &app, [&app](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            app.exit(2);
    });
    const QString program = command.takeFirst();
    child.start(program, command);
    return app.exec();
}
