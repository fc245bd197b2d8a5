#include "api/live_channel_logger.h"
#include "app/locator_registration.h"
#include "core/failures.h"
#include "core/logger.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "shell/service_locator.h"
#include "state/matches/match_minutes_cubit.h"
#include "state/matches/matches_bloc.h"
#include "state/user/user_bloc.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)

namespace {

struct Counted {
    static inline int made = 0;
    Counted() { ++made; }
};

QStringList registrationLines()
{
    QStringList lines;
    for (const LogEntry &entry : liveChannelLogger().history()) {
        if (entry.message.startsWith(QLatin1String("Registering ")))
            lines << entry.message;
    }
    return lines;
}

} // namespace

class TestServiceLocator : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ServiceLocator::instance().clear(); }

    void lazyRegistrationRunsItsFactoryOnceOnFirstRequest()
    {
        Counted::made = 0;
        auto &locator = ServiceLocator::instance();
        locator.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(); });
        QCOMPARE(Counted::made, 0);
        Counted *first = &locator.get<Counted>();
        QCOMPARE(&locator.get<Counted>(), first);
        QCOMPARE(Counted::made, 1);
    }

    // Reaching a lazy instance that is not made yet builds nothing.
    void findCreatedNeverBuildsALazyInstance()
    {
        Counted::made = 0;
        auto &locator = ServiceLocator::instance();
        QCOMPARE(locator.findCreated<Counted>(), nullptr);
        locator.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(); });
        QCOMPARE(locator.findCreated<Counted>(), nullptr);
        QCOMPARE(Counted::made, 0);
        Counted *made = &locator.get<Counted>();
        QCOMPARE(locator.findCreated<Counted>(), made);
        QCOMPARE(Counted::made, 1);
    }

    void aSecondRegistrationOfATypeFails()
    {
        auto &locator = ServiceLocator::instance();
        locator.registerSingleton(std::make_shared<Counted>());
        QVERIFY_THROWS_EXCEPTION(StateError, locator.registerSingleton(std::make_shared<Counted>()));
        QVERIFY_THROWS_EXCEPTION(
            StateError, locator.registerLazySingleton<Counted>([] { return std::make_shared<Counted>(); }));
    }

    void anUnregisteredTypeFailsOrIsNotFound()
    {
        auto &locator = ServiceLocator::instance();
        QVERIFY_THROWS_EXCEPTION(StateError, locator.get<Counted>());
        QCOMPARE(locator.find<Counted>(), nullptr);
    }

    void servicesRegistrationRunsOnceAndLogsOnce()
    {
        liveChannelLogger().clearHistory();
        servicesLocatorInit();
        SocketsService *channel = &backgroundService();
        servicesLocatorInit();
        QCOMPARE(&backgroundService(), channel);
        QCOMPARE(registrationLines(), (QStringList{"Registering SocketsService singleton...",
                                                   "Registering NetbirdCliService singleton..."}));
    }

    void theRegistrationRoutinesRegisterEveryHolder()
    {
        serviceLocatorInit();
        cubitServiceLocatorInit();
        QVERIFY(ServiceLocator::instance().isRegistered<UserBloc>());
        QVERIFY(ServiceLocator::instance().isRegistered<MatchesBloc>());
        QVERIFY_THROWS_EXCEPTION(StateError, serviceLocatorInit());
    }

    void qmlSeesTheLocatorsInstances()
    {
        serviceLocatorInit();
        cubitServiceLocatorInit();
        UserBloc *fromCpp = &ServiceLocator::instance().get<UserBloc>();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQml\nimport Quorvane.Services\nQtObject { property QtObject user: UserBloc; "
            "property QtObject minutes: MatchMinutesCubit }",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("user").value<QObject *>(), fromCpp);
        QCOMPARE(object->property("minutes").value<QObject *>(),
                 &ServiceLocator::instance().get<MatchMinutesCubit>());
        QCOMPARE(QQmlEngine::objectOwnership(fromCpp), QQmlEngine::CppOwnership);
    }
};

QTEST_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"
