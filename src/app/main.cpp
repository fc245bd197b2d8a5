#include "api/session_services.h"
#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quorvane_ShellPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    try {
        Configuration::instance().load(AppPaths::assetPath(QStringLiteral("assets/.env.prod")));
        Configuration::instance().value(QStringLiteral("API_URL"));
    } catch (const Exception &error) {
        std::fprintf(stderr, "Quorvane cannot start: %s\n", error.what());
        return 1;
    }
    // Sign-in and sign-up start these through the session services.
    SessionServices::setLiveChannel(std::make_shared<SocketsService>());
    SessionServices::setDesktopNotifications(LocalNotificationsService::shared());

    QApplication::setWindowIcon(QIcon(AppPaths::assetPath(QStringLiteral("assets/icon.png"))));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvane/Shell/Main.qml")));
    return QApplication::exec();
}
