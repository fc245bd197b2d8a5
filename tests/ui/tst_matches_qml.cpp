#include "shell/service_locator.h"
#include "state/games/platform_games_bloc.h"
#include "ui/components/framed_file_provider.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_MatchesPlugin)

// Gives the match screens' QML tests the modules built into the test, the
// pictures' image provider and the games holder that a carousel scrolled near
// its end asks for a next page (it holds no platforms here, so it asks the
// service for nothing).
class MatchesSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        ServiceLocator::instance().registerSingleton(std::make_shared<PlatformGamesBloc>());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        FramedFileProvider::install(*engine);
    }

    void cleanupTestCase() { ServiceLocator::instance().clear(); }
};

QUICK_TEST_MAIN_WITH_SETUP(matches, MatchesSetup)
#include "tst_matches_qml.moc"
