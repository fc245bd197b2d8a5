/*
 * Checks how a user's connection status follows live events and how the buttons and the request
 * dialog show it. The first tests call the face class directly with hand-made payloads, comparing
 * the status it computes with the one it then holds. The later ones build small QML scenes from
 * text and search their items by object name or text. The last one publishes on the background
 * service's bus and watches two buttons for the same user, one of which listens. The payload
 * helpers and the shown user's id are shared by the event tests.
 */
#include "app/locator_registration.h"
#include "core/logger.h"
#include "i18n/translation_provider.h"
#include "live/live_event_bus.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "shell/service_locator.h"
#include "ui/connections/connection_face.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// The QML modules are linked in statically. These macros pull their plugins into the test, so that
// the import lines in the QML texts below can be resolved.
Q_IMPORT_QML_PLUGIN(Quorvane_ServicesPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ComponentsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_ConnectionsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvane_NotificationsPlugin)

using namespace Qt::StringLiterals;

namespace {

// The QML texts below spell this id out as "shown-user". The two must stay equal, or bus events
// built with this constant would not match the buttons' user.
const QString shown = u"shown-user"_s;
const QString me = u"signed-in-user"_s;
const QString other = u"someone-else"_s;

// The payload used for new, rejected and canceled requests alike. Sender and receiver are plain
// ids, and the tests vary just these two.
QVariantMap request(const QString &sender, const QString &receiver)
{
    return {{u"_id"_s, u"request-1"_s},
            {u"sender"_s, sender},
            {u"receiver"_s, receiver},
            {u"status"_s, 0},
            {u"createdAt"_s, u"2026-12-01T10:00:00.000Z"_s},
            {u"updatedAt"_s, u"2026-12-01T10:00:00.000Z"_s}};
}

// An accepted event nests the request beside the new friendship, unlike the other events, whose
// payload is the request itself. The sender becomes user1 and the receiver user2.
QVariantMap accepted(const QString &sender, const QString &receiver)
{
    const QVariantMap friendship{{u"_id"_s, u"friendship-1"_s},
                                 {u"user1"_s, sender},
                                 {u"user2"_s, receiver},
                                 {u"status"_s, 0},
                                 {u"createdAt"_s, u"2026-12-01T10:05:00.000Z"_s}};
    return {{u"friendship"_s, friendship}, {u"request"_s, request(sender, receiver)}};
}

// The status travels as its integer position under "connection", the same form the QML texts use.
QVariantMap userWith(ConnectionStatus status)
{
    return {{u"_id"_s, shown},
            {u"name"_s, u"Shown User"_s},
            {u"username"_s, u"shown"_s},
            {u"thumb"_s, u""_s},
            {u"connection"_s, static_cast<int>(status)}};
}

// The visible item with that objectName among the object's children.
QQuickItem *shownChild(QObject *parent, const QString &name)
{
    // The search goes through all descendants, and several may carry the same name, so the first
    // visible one is taken. An item counts as visible only if its parents are too.
    for (QQuickItem *item : parent->findChildren<QQuickItem *>(name)) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

// Whether one of the object's child items has this text; `shownOnly` counts visible items only.
bool hasText(QObject *parent, const QString &text, bool shownOnly)
{
    // An item without a text property reads as an empty string here, so the text searched for must
    // not be empty: it would match almost anything.
    const QList<QQuickItem *> items = parent->findChildren<QQuickItem *>();
    return std::any_of(items.cbegin(), items.cend(), [&](const QQuickItem *item) {
        return (!shownOnly || item->isVisible()) && item->property("text").toString() == text;
    });
}

} // namespace

// The connection face's event table, the buttons' faces by status, its life as
// a row of a list, and the answers of a request notification.
class TestConnectionFace : public QObject {
    Q_OBJECT

private slots:
    // Runs once ahead of the tests, before a QML scene is built or backgroundService() is asked
    // for its bus.
    void initTestCase() { servicesLocatorInit(); }

    void eventsSetTheStatusOfTheShownUser_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<int>("expected");

        // Stands for "no status" in the expected column. It matches the -1 that the test puts in
        // place of an empty optional.
        const int unchanged = -1;
        QTest::newRow("new request to the shown user: requested")
            << u"user:new_request_connection"_s << QVariant(request(me, shown))
            << int(ConnectionStatus::requestSent);
        QTest::newRow("new request from the shown user: pending")
            << u"user:new_request_connection"_s << QVariant(request(shown, me))
            << int(ConnectionStatus::requestReceived);
        // Sender and receiver are both the shown user, so both tests would match. The result must
        // be the receiver's, requestSent.
        QTest::newRow("the receiver test wins over the sender test")
            << u"user:new_request_connection"_s << QVariant(request(shown, shown))
            << int(ConnectionStatus::requestSent);
        QTest::newRow("a new request between others changes nothing")
            << u"user:new_request_connection"_s << QVariant(request(me, other)) << unchanged;
        QTest::newRow("accepted with the shown user as receiver")
            << u"user:request_accepted"_s << QVariant(accepted(me, shown)) << int(ConnectionStatus::partner);
        QTest::newRow("accepted with the shown user as sender")
            << u"user:request_accepted"_s << QVariant(accepted(shown, me)) << int(ConnectionStatus::partner);
        QTest::newRow("accepted between others")
            << u"user:request_accepted"_s << QVariant(accepted(other, me)) << unchanged;
        QTest::newRow("rejected") << u"user:connection_rejected"_s << QVariant(request(shown, me))
                                  << int(ConnectionStatus::none);
        QTest::newRow("canceled") << u"user:connection_canceled"_s << QVariant(request(me, shown))
                                  << int(ConnectionStatus::none);
        QTest::newRow("canceled between others")
            << u"user:connection_canceled"_s << QVariant(request(other, me)) << unchanged;
        // The payload names the shown user, so it is the event name alone that makes this row
        // change nothing.
        QTest::newRow("another event")
            << u"user:removed_partner"_s << QVariant(request(me, shown)) << unchanged;
    }

    void eventsSetTheStatusOfTheShownUser()
    {
        QFETCH(QString, event);
        QFETCH(QVariant, payload);
        QFETCH(int, expected);
        // The table is first asked without a face: the result depends on the event, the payload
        // and the user id, not on a current status.
        const std::optional<ConnectionStatus> status = ConnectionFace::statusAfter(event, payload, shown);
        QCOMPARE(status ? int(*status) : -1, expected);

        // Whatever the face was, an event that applies sets its status.
        for (const ConnectionStatus before :
             {ConnectionStatus::none, ConnectionStatus::partner, ConnectionStatus::blocked}) {
            ConnectionFace face;
            face.setUser(userWith(before));
            face.apply(event, payload);
            // For an event that does not apply, expected is -1 and the face must keep the status
            // it started with; otherwise it must hold the expected one, from all three starting
            // points.
            QCOMPARE(face.statusPosition(), expected < 0 ? int(before) : expected);
        }
    }

    // The last column tells whether the failure shows in the face's own logger. The two unreadable
    // accepted payloads do; the request without a sender and the missing data do not.
    void unreadablePayloadsChangeNothing_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariant>("payload");
        QTest::addColumn<bool>("onTheButtonsLogger");

        QVariantMap noSender = request(me, shown);
        noSender.remove(u"sender"_s);
        QTest::newRow("accepted without its request")
            << u"user:request_accepted"_s << QVariant(QVariantMap{}) << true;
        QTest::newRow("accepted as a text") << u"user:request_accepted"_s << QVariant(u"accepted"_s) << true;
        QTest::newRow("new request without a sender")
            << u"user:new_request_connection"_s << QVariant(noSender) << false;
        QTest::newRow("rejected without data") << u"user:connection_rejected"_s << QVariant() << false;
    }

    void unreadablePayloadsChangeNothing()
    {
        QFETCH(QString, event);
        QFETCH(QVariant, payload);
        QFETCH(bool, onTheButtonsLogger);
        ConnectionFace face;
        face.setUser(userWith(ConnectionStatus::requestSent));
        face.apply(event, payload);
        QCOMPARE(face.status(), ConnectionStatus::requestSent);
        // The empty check has to come first, since first() may not be called on an empty list. The
        // prefix ties the entry to this kind of failure, not to just any log line.
        const bool logged = !face.logger().history().isEmpty() &&
                            face.logger().history().first().message.startsWith(u"error here 2 "_s);
        QCOMPARE(logged, onTheButtonsLogger);
    }

    void anUnknownPositionReadsAsNone()
    {
        ConnectionFace face;
        QVariantMap user = userWith(ConnectionStatus::partner);
        // 9 lies outside the known positions. It replaces a valid partner status, so a face that
        // ignored the bad value and kept partner would fail here.
        user.insert(u"connection"_s, 9);
        face.setUser(user);
        QCOMPARE(face.status(), ConnectionStatus::none);
    }

    // The face column is the ending of the object names looked for later, and an empty one means
    // that no button is expected. The label key is translated before it is compared.
    void eachStatusShowsItsFace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("face");
        QTest::addColumn<QString>("labelKey");
        QTest::newRow("none: add") << int(ConnectionStatus::none) << u"Add"_s
                                   << u"CONNECTIONS.REQUESTS.ADD"_s;
        QTest::newRow("sent: requested")
            << int(ConnectionStatus::requestSent) << u"Requested"_s << u"CONNECTIONS.REQUESTS.REQUESTED"_s;
        QTest::newRow("received: pending")
            << int(ConnectionStatus::requestReceived) << u"Pending"_s << u"CONNECTIONS.REQUESTS.PENDING"_s;
        QTest::newRow("partners: messages")
            << int(ConnectionStatus::partner) << u"Messages"_s << u"CHAT.MESSAGES"_s;
        QTest::newRow("blocked: nothing") << int(ConnectionStatus::blocked) << QString() << QString();
    }

    // Both families choose the same face; a blocked user gets an empty view of no size.
    void eachStatusShowsItsFace()
    {
        QFETCH(int, status);
        QFETCH(QString, face);
        QFETCH(QString, labelKey);
        QQmlEngine engine;
        // The modules live in the resource tree under this path, and the engine looks for their
        // imports there.
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        // The text holds %1 twice and a single arg() call fills both places, so the two buttons
        // get the same status.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Quorvane.Connections
            Item {
                property alias icon: icon
                property alias labelled: labelled
                MoleculeConnectionIconButton { id: icon; user: ({_id: "shown-user", name: "Shown", username: "shown", thumb: "", connection: %1}) }
                MoleculeConnectionButton { id: labelled; user: ({_id: "shown-user", name: "Shown", username: "shown", thumb: "", connection: %1}) }
            })")
                              .arg(status)
                              .toUtf8(),
                          QUrl(u"qrc:/test/Faces.qml"_s));
        // create() returns null when the text does not compile or a module is missing, hence the
        // check with the component's error string. The root belongs to this pointer and is
        // destroyed before the component and the engine declared above it.
        std::unique_ptr<QObject> rows(component.create());
        QVERIFY2(rows != nullptr, qPrintable(component.errorString()));
        auto *icon = rows->property("icon").value<QQuickItem *>();
        auto *labelled = rows->property("labelled").value<QQuickItem *>();

        QCOMPARE(icon->isVisible(), !face.isEmpty());
        QCOMPARE(labelled->isVisible(), !face.isEmpty());
        if (face.isEmpty()) {
            // Hiding an item does not by itself reset its implicit size, so this is checked apart
            // from visibility: a blocked user must not leave a gap in a row.
            QCOMPARE(icon->implicitWidth() + icon->implicitHeight(), 0.0);
            QCOMPARE(labelled->implicitWidth() + labelled->implicitHeight(), 0.0);
            // A blocked user has no button or label, so the searches below do not apply.
            return;
        }
        // For the face "Add" the names are "connectionIconAdd:shown" for the icon button and
        // "connectionButtonAdd" for the labelled one.
        QVERIFY(shownChild(icon, u"connectionIcon"_s + face + u":shown"_s));
        QVERIFY(shownChild(labelled, u"connectionButton"_s + face));
        // The label is compared with the translation of its key, so the test does not depend on
        // the language in use.
        QVERIFY(hasText(labelled, TranslationProvider::instance().text(labelKey), true));
    }

    // The sender column is QML source pasted into the notification object. With "undefined" no
    // username is known, so the subtitle shrinks to a bare "@" and both answers must be disabled.
    void aRequestWithoutItsSenderCannotBeAnswered_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("answerable");
        QTest::newRow("the sender's row is cached")
            << u"({id: \"carla-id\", name: \"Carla\", username: \"carla\", thumb: \"\"})"_s << u"@carla"_s
            << true;
        QTest::newRow("no row for the sender") << u"undefined"_s << u"@"_s << false;
    }

    void aRequestWithoutItsSenderCannotBeAnswered()
    {
        QFETCH(QString, sender);
        QFETCH(QString, subtitle);
        QFETCH(bool, answerable);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Quorvane.Notifications
            NotificationRequestDialog {
                notification: ({id: "n1", type: 1, title: "Carla", thumb: "", path: "", sender: %1})
            })")
                              .arg(sender)
                              .toUtf8(),
                          QUrl(u"qrc:/test/Request.qml"_s));
        std::unique_ptr<QObject> dialog(component.create());
        QVERIFY2(dialog != nullptr, qPrintable(component.errorString()));
        // The dialog is not open: its items are not shown yet.
        QVERIFY(hasText(dialog.get(), subtitle, false));
        for (const QString &name : {u"notificationAccept"_s, u"notificationReject"_s}) {
            // The buttons are found by object name even while the dialog is closed, and their
            // enabled state can be read then too.
            QQuickItem *button = dialog->findChild<QQuickItem *>(name);
            QVERIFY(button);
            QCOMPARE(button->isEnabled(), answerable);
        }
    }

    // The icon button follows the bus while it exists; the labelled one never.
    void theIconButtonFollowsTheBusUntilItIsGone()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Quorvane.Connections
            Item {
                property alias icon: icon
                property alias labelled: labelled
                MoleculeConnectionIconButton { id: icon; user: ({_id: "shown-user", name: "Shown", username: "shown", thumb: "", connection: 0}) }
                MoleculeConnectionButton { id: labelled; user: ({_id: "shown-user", name: "Shown", username: "shown", thumb: "", connection: 0}) }
            })",
                          QUrl(u"qrc:/test/Rows.qml"_s));
        std::unique_ptr<QObject> rows(component.create());
        QVERIFY2(rows != nullptr, qPrintable(component.errorString()));
        // A plain QObject pointer is enough, because the status is read through the property
        // system.
        QObject *icon = rows->property("icon").value<QObject *>();
        QObject *labelled = rows->property("labelled").value<QObject *>();

        // The process-wide bus, not one made for this test. Publishing here reaches the icon
        // button by its own subscription, with no call from the test.
        LiveEventBus &bus = backgroundService().bus();
        bus.publish(u"user:new_request_connection"_s, request(me, shown));
        // Retries while running the event loop, so the test holds whether the event is delivered
        // at once or queued.
        QTRY_COMPARE(icon->property("status").toInt(), int(ConnectionStatus::requestSent));
        bus.publish(u"user:request_accepted"_s, accepted(me, shown));
        QTRY_COMPARE(icon->property("status").toInt(), int(ConnectionStatus::partner));
        // The labelled button has the same user and was alive for both events, yet it keeps the
        // status it was built with.
        QCOMPARE(labelled->property("status").toInt(), int(ConnectionStatus::none));

        // A QObject takes itself out of its parent's children when destroyed, so the root does not
        // delete the button a second time later.
        delete icon;
        // Published with the button gone: its subscription must have ended with it, or the bus
        // would call into a destroyed object.
        bus.publish(u"user:connection_canceled"_s, request(me, shown));
        // Gives queued deliveries a chance to run before the last check.
        QCoreApplication::processEvents();
        QCOMPARE(labelled->property("status").toInt(), int(ConnectionStatus::none));
    }
};

// Creates the application object before the tests run; the QML engine and the event loop used
// above depend on it.
QTEST_MAIN(TestConnectionFace)
#include "tst_connection_face.moc"
