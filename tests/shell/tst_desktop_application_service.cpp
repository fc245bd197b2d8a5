/*
 * Calls DesktopApplicationService over a real private bus, with the service on one connection and
 * the caller on another in the same process. Most tests claim the name, call deliver() in place of
 * a window becoming ready, send a call and then read signal spies, the D-Bus reply and the
 * logger's history. Signals are counted straight after the reply, which works because the wait for
 * it has already run the event loop that the service answers on. The bus and both connections are
 * made anew for each test.
 */
#include "core/application_id.h"
#include "core/link_arguments.h"
#include "core/logger.h"
#include "peers/private_session_bus.h"
#include "peers/task_wait.h"
#include "shell/desktop_application_service.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// The call is addressed to the well-known name, not to a connection, so whichever client owns the
// name answers it. theFirstClientKeepsTheName relies on this.
QDBusMessage applicationCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(ApplicationId::name, ApplicationId::objectPath,
                                                       applicationInterface, method);
    call.setArguments(arguments);
    return call;
}

// Calls without blocking, so that the service in this process answers on the
// event loop while the test waits.
QDBusMessage callAndWait(QDBusConnection &bus, const QDBusMessage &call)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    // After 20 seconds without an answer the caller gets a default message of type InvalidMessage,
    // which fails a comparison with ReplyMessage or ErrorMessage instead of hanging the test.
    if (!QTest::qWaitFor([&watcher] { return watcher.isFinished(); }, 20000))
        return {};
    return watcher.reply();
}

// The platform data is empty, so these calls carry no activation token; a test that needs one
// builds its Open call itself.
QDBusMessage open(QDBusConnection &bus, const QStringList &uris)
{
    return callAndWait(bus, applicationCall(QStringLiteral("Open"), {uris, QVariantMap()}));
}

// True when the service came to own the name, false when another client holds it.
bool claim(DesktopApplicationService &service)
{
    return QTASK_VALUE(service.claimName());
}

} // namespace

// The client's org.freedesktop.Application on a bus of the test's own, called
// through another connection as a desktop calls it.
class TestDesktopApplicationService : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A failed check in init() makes Qt Test skip the test function, so no test body runs
        // without a bus and both connections.
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(m_bus->start(), qPrintable(m_bus->errorText()));
        m_client = m_bus->connect(QStringLiteral("client"));
        m_desktop = m_bus->connect(QStringLiteral("desktop"));
        QVERIFY(m_client.isConnected() && m_desktop.isConnected());
        // One logger serves the whole test object. Without this, the exact line counts below would
        // include lines from earlier tests and data rows.
        m_logger.clearHistory();
    }

    void cleanup()
    {
        // Qt keeps connections by name for the whole process, so the names must be freed before
        // the next init() connects to a new bus under them. This also runs after a test that
        // stopped at a failed check. Only the last test opens "second client"; for the others that
        // call does nothing.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        QDBusConnection::disconnectFromBus(QStringLiteral("second client"));
        m_bus.reset();
    }

    void theInterfaceStandsAtThePathOfTheName()
    {
        DesktopApplicationService service(m_logger, m_client);
        QVERIFY(claim(service));
        const QDBusMessage reply = callAndWait(
            m_desktop, QDBusMessage::createMethodCall(ApplicationId::name, ApplicationId::objectPath,
                                                      QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                      QStringLiteral("Introspect")));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString xml = reply.arguments().value(0).toString();
        QVERIFY2(xml.contains(QStringLiteral("<interface name=\"org.freedesktop.Application\">")),
                 qPrintable(xml));
        // The signatures of the Desktop Entry specification's D-Bus activation.
        const QString compact = xml.simplified();
        // Each expected text spans several elements with one space between them, which matches
        // because simplified() turned every line break and indent into a single space. Argument
        // names, types, directions and order are all fixed this way.
        for (const char *part :
             {"<method name=\"Activate\"> <arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/>",
              "<method name=\"Open\"> <arg name=\"uris\" type=\"as\" direction=\"in\"/> "
              "<arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/>",
              "<method name=\"ActivateAction\"> <arg name=\"action_name\" type=\"s\" "
              "direction=\"in\"/> <arg name=\"parameter\" type=\"av\" direction=\"in\"/> "
              "<arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/>"})
            QVERIFY2(compact.contains(QLatin1String(part)), part);
    }

    // The bus hands the first call to a client it started as soon as the
    // client owns the name, before its window can show a page: those links wait.
    void linksWaitForTheWindowThenGoInOrder()
    {
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy routes(&service, &DesktopApplicationService::routeRequested);
        QVERIFY(claim(service));
        const QDBusMessage reply =
            open(m_desktop, {QStringLiteral("quorvane://auth/recover-password-token/T1"),
                             QStringLiteral("quorvane:/chat/7?x=1")});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The desktop already has its reply, yet no route has come out: the call is answered
        // without waiting for the window. deliver() then emits the held routes before it returns,
        // so the next count needs no wait.
        QCOMPARE(routes.count(), 0);
        service.deliver();
        QCOMPARE(routes.count(), 2);
        QCOMPARE(routes.at(0).at(0).toString(), QStringLiteral("/auth/recover-password-token/T1"));
        QCOMPARE(routes.at(1).at(0).toString(), QStringLiteral("/chat/7?x=1"));
        // Once deliver() has been called, a link is no longer held: its route is out by the time
        // the reply arrives.
        QCOMPARE(open(m_desktop, {QStringLiteral("quorvane://home-user")}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(routes.count(), 3);
        QCOMPARE(routes.at(2).at(0).toString(), QStringLiteral("/home-user"));
        QVERIFY(m_logger.history().isEmpty());
    }

    // The rows fail for different reasons: the first three lack the client's scheme, while the
    // last two have it and are refused for what follows. Each holds SECRET, so a log line that
    // quoted the link would be caught.
    void anotherLinkIsRefusedWithOneLineWithoutItsSecret_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("web address") << "https://quorvane.app/auth/recover-password-token/SECRET"
                                     << "https";
        QTest::newRow("file") << "file:///tmp/SECRET"
                              << "file";
        QTest::newRow("a location alone") << "/auth/recover-password-token/SECRET"
                                          << "";
        QTest::newRow("no location") << "quorvane:SECRET"
                                     << "quorvane";
        QTest::newRow("control character") << "quorvane://auth/SECRET\x01"
                                           << "quorvane";
    }

    void anotherLinkIsRefusedWithOneLineWithoutItsSecret()
    {
        QFETCH(QString, uri);
        QFETCH(QString, scheme);
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy routes(&service, &DesktopApplicationService::routeRequested);
        QVERIFY(claim(service));
        service.deliver();
        // The refused link stands first, so the good one can open only if the service goes on past
        // a refusal. The call as a whole is still answered with an error.
        const QDBusMessage reply = open(m_desktop, {uri, QStringLiteral("quorvane://welcome")});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // The good link beside it still opens.
        QCOMPARE(routes.count(), 1);
        QCOMPARE(routes.at(0).at(0).toString(), QStringLiteral("/welcome"));
        QCOMPARE(m_logger.history().size(), 1);
        const QString line = m_logger.history().first().formatted();
        QVERIFY2(!line.contains(QStringLiteral("SECRET")), qPrintable(line));
        // The scheme is looked for together with its quotes, so "file" inside a longer word would
        // not count.
        QVERIFY2(line.contains(u'"' + scheme + u'"'), qPrintable(line));
    }

    void activateComesForwardOnceTheWindowIsThere()
    {
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy activated(&service, &DesktopApplicationService::activated);
        QVERIFY(claim(service));
        const QDBusMessage early =
            callAndWait(m_desktop, applicationCall(QStringLiteral("Activate"), {QVariantMap()}));
        QCOMPARE(early.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(activated.count(), 0);
        service.deliver();
        const QVariantMap platformData{{QStringLiteral("desktop-startup-id"), QStringLiteral("id-1")}};
        QCOMPARE(callAndWait(m_desktop, applicationCall(QStringLiteral("Activate"), {platformData})).type(),
                 QDBusMessage::ReplyMessage);
        // One signal, not two: an Activate that comes before deliver() is answered but not
        // replayed, unlike early links, which are kept.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("id-1"));
    }

    // A link brings the window forward as Activate does, with the token of
    // the launch that opened it; a refused link alone does not.
    void anOpenedLinkComesForwardWithItsToken_data()
    {
        QTest::addColumn<QVariantMap>("platformData");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<int>("activations");
        QTest::addColumn<QString>("token");
        const QStringList link{QStringLiteral("quorvane://match/42")};
        // The token arrives under a different key on each platform, and both end up as the same
        // argument of activated.
        QTest::newRow("Wayland") << QVariantMap{{QStringLiteral("activation-token"), QStringLiteral("w-1")}}
                                 << link << 1 << "w-1";
        QTest::newRow("X11") << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("x_TIME9")}}
                             << link << 1 << "x_TIME9";
        QTest::newRow("no token") << QVariantMap() << link << 1 << "";
        QTest::newRow("refused and opened")
            << QVariantMap() << QStringList{QStringLiteral("https://x"), link.first()} << 1 << "";
        QTest::newRow("refused only") << QVariantMap() << QStringList{QStringLiteral("https://x")} << 0 << "";
    }

    void anOpenedLinkComesForwardWithItsToken()
    {
        QFETCH(QVariantMap, platformData);
        QFETCH(QStringList, uris);
        QFETCH(int, activations);
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy activated(&service, &DesktopApplicationService::activated);
        QVERIFY(claim(service));
        service.deliver();
        // Rows with a refused link are answered with an error, so the reply is not compared. The
        // wait still matters, since the service handles the call during it.
        callAndWait(m_desktop, applicationCall(QStringLiteral("Open"), {uris, platformData}));
        QCOMPARE(activated.count(), activations);
        // Without a signal there is no entry at index 0, so the token is compared only in rows
        // that expect one.
        if (activations > 0)
            QTEST(activated.at(0).at(0).toString(), "token");
    }

    // A link longer than the desktop entry's command hands on is refused
    // before any link of the call is looked at.
    void aLinkLongerThanTheBoundIsRefusedWithTheWholeCall_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("opens");
        // The bound is inclusive: a link of exactly maxLinkBytes opens and one byte more is
        // refused.
        QTest::newRow("at the bound") << int(LinkArguments::maxLinkBytes) << true;
        QTest::newRow("one byte more") << int(LinkArguments::maxLinkBytes) + 1 << false;
        QTest::newRow("a megabyte") << 1024 * 1024 << false;
    }

    void aLinkLongerThanTheBoundIsRefusedWithTheWholeCall()
    {
        QFETCH(int, length);
        QFETCH(bool, opens);
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy routes(&service, &DesktopApplicationService::routeRequested);
        QSignalSpy activated(&service, &DesktopApplicationService::activated);
        QVERIFY(claim(service));
        service.deliver();
        const QString prefix = QStringLiteral("quorvane://chat/");
        // The padding counts the prefix in, so the whole link has the wanted length: for a
        // megabyte, 1048576 less the 16 of the prefix leaves 1048560 letters. All are ASCII, so
        // characters and UTF-8 bytes agree.
        const QString link = prefix + QString(length - prefix.size(), u'a');
        const QDBusMessage reply = open(m_desktop, {QStringLiteral("quorvane://welcome"), link});
        QCOMPARE(reply.type(), opens ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage);
        // Here the good link is lost with the long one, whereas a link with a wrong scheme leaves
        // its neighbours to open. At the bound both links give a route but the window comes
        // forward once, as activation goes by call and not by link.
        QCOMPARE(routes.count(), opens ? 2 : 0);
        QCOMPARE(activated.count(), opens ? 1 : 0);
        if (!opens) {
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
            // A refusal for length shows only in the error reply; a refused scheme also writes a
            // log line.
            QVERIFY(m_logger.history().isEmpty());
        }
    }

    void noActionIsDeclared()
    {
        DesktopApplicationService service(m_logger, m_client);
        QSignalSpy activated(&service, &DesktopApplicationService::activated);
        QVERIFY(claim(service));
        service.deliver();
        const QDBusMessage reply =
            callAndWait(m_desktop, applicationCall(QStringLiteral("ActivateAction"),
                                                   {QStringLiteral("quit"), QVariantList(), QVariantMap()}));
        // A normal reply has no error name, so this comparison also proves that the call failed.
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        QCOMPARE(activated.count(), 0);
    }

    // A second client asks for the name the first holds: it goes without,
    // and the desktop's calls keep reaching the first.
    void theFirstClientKeepsTheName()
    {
        // Held by pointer so that the test can end this service midway and watch the name come
        // free.
        auto first = std::make_unique<DesktopApplicationService>(m_logger, m_client);
        QSignalSpy firstRoutes(first.get(), &DesktopApplicationService::routeRequested);
        QVERIFY(claim(*first));
        first->deliver();
        // A bus name belongs to a connection, so a rival needs one of its own; on m_client it
        // would be the same owner asking again.
        QDBusConnection secondBus = m_bus->connect(QStringLiteral("second client"));
        Logger secondLogger;
        DesktopApplicationService second(secondLogger, secondBus);
        QSignalSpy secondRoutes(&second, &DesktopApplicationService::routeRequested);
        QVERIFY(!claim(second));
        QCOMPARE(secondLogger.history().size(), 1);
        // With its window ready, the second service would emit a route at once. A count of 0 below
        // therefore means that the call never reached it, not that it is holding the link.
        second.deliver();
        QCOMPARE(open(m_desktop, {QStringLiteral("quorvane://welcome")}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(firstRoutes.count(), 1);
        QCOMPARE(secondRoutes.count(), 0);

        // The name is given back when the first ends, for a later client of this process.
        first.reset();
        // The owner's process id reads 0 once nobody holds the name. Claiming before that could
        // still find the first client there.
        QTRY_COMPARE_WITH_TIMEOUT(m_bus->ownerPid(ApplicationId::name), 0u, 10000);
        QVERIFY(claim(second));
        QCOMPARE(open(m_desktop, {QStringLiteral("quorvane://welcome")}).type(), QDBusMessage::ReplyMessage);
        // A failed claim is not final, and the earlier deliver() still counts: the link opens
        // without a second one.
        QCOMPARE(secondRoutes.count(), 1);
    }

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
    QDBusConnection m_client{QString()};
    QDBusConnection m_desktop{QString()};
    Logger m_logger;
};

// Runs on a QCoreApplication, which gives D-Bus and the waits their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestDesktopApplicationService)
#include "tst_desktop_application_service.moc"
