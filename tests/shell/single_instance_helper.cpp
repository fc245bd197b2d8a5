// Runs the single-instance guard in its own process for the guard's tests.
// Prints "first" or "later" once the guard has decided; a first instance then
// stays up and prints "knocked" at every knock and "route <route>" for a knock
// that carries one, until it is ended. A later instance passes its first
// argument, when given, as the route.
#include "core/logger.h"
#include "shell/single_instance_service.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Logger logger(QStringLiteral("single-instance-helper"));
    SingleInstanceService guard;
    QObject::connect(&guard, &SingleInstanceService::knocked, [] { say("knocked"); });
    QObject::connect(&guard, &SingleInstanceService::routeRequested,
                     [](const QString &route) { say(qPrintable(QStringLiteral("route ") + route)); });
    const QString route = app.arguments().size() > 1 ? app.arguments().at(1) : QString();
    QCoro::connect(guard.ensureSingleInstance(logger, route), &app, [](bool first) {
        say(first ? "first" : "later");
        // The decision can come before the event loop runs, which an exit
        // requested now would not end.
        if (!first)
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}
