/*
 * Swipes notification cards through their controller and follows each deletion into the server's
 * live log, the local database and the toasts. Setup builds the chain once: server, configuration,
 * database, signed-in user and finally the live channel, which is registered in the service
 * locator and shared by all tests. Toasts and the server's log are cleared before each test, but
 * cached rows stay, so every case works with an id of its own. Answers arrive asynchronously,
 * which is why most outcomes are polled with a time limit.
 */
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/moment.h"
#include "i18n/translation_provider.h"
#include "live/socket_io_client.h"
#include "live/sockets_service.h"
#include "peers/task_wait.h"
#include "peers/wait_until.h"
#include "shell/service_locator.h"
#include "state/service_session.h"
#include "ui/components/toasts.h"
#include "ui/notifications/invitation_swipe_controller.h"
#include "ui/toast_texts.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Asks the database directly instead of going through the repository. COUNT gives one row even
// when nothing matches, so first() has a row to read; the result is 1 while the notification is
// cached and 0 once it is deleted.
qint64 cachedNotifications(const QString &id)
{
    AppDatabase &database = RepositoryManager::instance().database();
    return QTASK_VALUE(database.connection()->select(SqlStatement{
                           u"SELECT COUNT(*) AS n FROM \"notification\" WHERE \"id\" = ?"_s, {id}}))
        .rows()
        .first()
        .value(u"n"_s)
        .toLongLong();
}

} // namespace

// The swipe to delete of a notification card against the stand-in's live
// channel: the card is away as soon as the swipe ends, one swipe sends one
// deletion, and a refusal brings the card back with an error toast.
class TestInvitationSwipe : public QObject {
    Q_OBJECT

    ServiceSession m_session;
    std::shared_ptr<SocketsService> m_channel;
    // Set by the sign-in; finding the seeded invitation and cutting the connection both depend on
    // it.
    QString m_ana;

    DevserverProcess &server() { return m_session.server(); }

    // Ana's newest notification as the stand-in seeds it: her match invitation.
    QString seededInvitation()
    {
        // The loop does not stop at a match, so the last one in the list wins. The result stays
        // empty when there is none, which the caller checks.
        QString found;
        for (const QJsonValue &value : server().data().value("notifications").toArray()) {
            const QJsonObject notification = value.toObject();
            if (notification.value("user").toString() == m_ana)
                found = notification.value("_id").toString();
        }
        return found;
    }

    // Counts what reached the server, not what the client tried to send. The arguments are read
    // only after the name has matched, since other events need not carry an id there.
    int deletionsSent(const QString &id)
    {
        int count = 0;
        for (const QJsonValue &entry : server().call("GET", u"/__test/live/log"_s).toArray()) {
            if (entry[u"kind"_s].toString() == u"event"_s &&
                entry[u"name"_s].toString() == u"notification:delete"_s &&
                entry[u"args"_s].toArray().first().toString() == id)
                ++count;
        }
        return count;
    }

    // Gives an id a local row even when the server has never heard of it, so that a test can see
    // whether a refusal leaves the row alone.
    void cache(const QString &id)
    {
        QVERIFY_TASK(RepositoryManager::instance().notification.insertNotification(
            NotificationCompanion::insert(id, NotificationType::matchInvitation, u"Friday night"_s,
                                          u"/match/m"_s, false, Moment::now())));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QVERIFY2(m_session.start(), qPrintable(m_session.errorText()));
        // Both addresses are the same server; arg() replaces every %1 in the text.
        Configuration::instance().loadFromText(u"API_URL=%1\nSOCKETS_URL=%1\n"_s.arg(server().baseUrl()));
        QVERIFY_TASK(RepositoryManager::instance().database().connection()->ready());
        m_ana = m_session.signIn(u"ana"_s).value("_id").toString();
        SocketsService::Dependencies dependencies;
        // Kept shorter than the 10 and 15 second waits below, so a missing answer turns into a
        // refusal before the test gives up.
        dependencies.acknowledgementLimit = std::chrono::seconds(5);
        m_channel = std::make_shared<SocketsService>(dependencies);
        // Cards are created without being given a channel, so it has to be registered before the
        // first of them is swiped.
        ServiceLocator::instance().registerSingleton<SocketsService>(m_channel);
        QVERIFY_TASK(m_channel->run());
        QVERIFY(m_channel->socket() &&
                waitUntil([this] { return m_channel->socket()->isConnected(); }, 10000));
    }

    void init()
    {
        Toasts::instance().clear();
        server().call("DELETE", u"/__test/live/log"_s);
    }

    void oneSwipeTakesTheCardAwayAndSendsOneDeletion_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("the service deletes it") << true;
        QTest::newRow("the service does not know it") << false;
    }

    void oneSwipeTakesTheCardAwayAndSendsOneDeletion()
    {
        QFETCH(bool, known);
        const QString id = known ? seededInvitation() : u"no-such-notification"_s;
        QVERIFY(!id.isEmpty());
        cache(id);
        InvitationSwipeController card;
        card.setNotificationId(id);
        // Attached after the id is set, so only moves caused by swipes are counted.
        QSignalSpy moves(&card, &InvitationSwipeController::awayChanged);

        card.swiped();
        QVERIFY(card.away());
        // The card is already away, so these two swipes must neither send nor signal anything.
        card.swiped();
        card.swiped();
        // Waits for at least one deletion, not exactly one, so that a duplicate fails at the exact
        // count in the last line instead of running into this time limit.
        QVERIFY(waitUntil([&] { return deletionsSent(id) > 0; }, 10000));

        if (known) {
            QVERIFY(waitUntil([&] { return cachedNotifications(id) == 0; }, 10000));
            QVERIFY(card.away());
            QCOMPARE(moves.count(), 1);
            QCOMPARE(errorToastTexts(), QStringList());
        } else {
            QVERIFY(waitUntil([&] { return !card.away(); }, 10000));
            // Away and back again makes two moves; a successful deletion makes only one.
            QCOMPARE(moves.count(), 2);
            QCOMPARE(errorToastTexts(),
                     QStringList{TranslationProvider::instance().text(u"NOTIFICATIONS.DELETE_FAILED"_s)});
            QCOMPARE(cachedNotifications(id), 1);
        }
        // Counted last, when the outcome has been settled and a second deletion would have had
        // time to arrive.
        QCOMPARE(deletionsSent(id), 1);
    }

    // After a refusal the card is back, and a new swipe tries again.
    void aSwipeAfterARefusalSendsAgain()
    {
        const QString id = u"still-unknown"_s;
        cache(id);
        InvitationSwipeController card;
        card.setNotificationId(id);
        card.swiped();
        // Both conditions are needed: the server logs the deletion before the client has handled
        // the refusal, and a swipe is ignored while the card is still away.
        QVERIFY(waitUntil([&] { return deletionsSent(id) == 1 && !card.away(); }, 10000));
        card.swiped();
        QVERIFY(card.away());
        QVERIFY(waitUntil([&] { return deletionsSent(id) == 2 && !card.away(); }, 10000));
    }

    // The connection is gone and does not come back in time: the deletion
    // never leaves, the card comes back with the error toast within the
    // channel's limit, and the connection's return sends nothing late.
    void aDeletionThatCannotLeaveBringsTheCardBack()
    {
        const QString id = u"never-sent"_s;
        cache(id);
        // The hold comes before the disconnect; otherwise the client could be connected again
        // before the swipe.
        server().call("POST", u"/__test/live/hold"_s, QJsonObject{{"hold", true}});
        server().call("POST", u"/__test/live/disconnect"_s,
                      QJsonObject{{"user", m_ana}, {"transport", true}});
        QVERIFY(waitUntil([this] { return !m_channel->socket()->isConnected(); }, 10000));
        InvitationSwipeController card;
        card.setNotificationId(id);
        card.swiped();
        QVERIFY(card.away());
        // Nothing answers here, so the card returns only when the channel's 5 second limit runs
        // out; 15 seconds leave room for that.
        QVERIFY(waitUntil([&] { return !card.away(); }, 15000));
        QCOMPARE(errorToastTexts(),
                 QStringList{TranslationProvider::instance().text(u"NOTIFICATIONS.DELETE_FAILED"_s)});
        QCOMPARE(cachedNotifications(id), 1);

        server().call("POST", u"/__test/live/hold"_s, QJsonObject{{"hold", false}});
        QVERIFY(waitUntil([this] { return m_channel->socket()->isConnected(); }, 30000));
        // A refused deletion sent after the return marks what the channel sent since.
        const QString marker = u"after-the-return"_s;
        cache(marker);
        InvitationSwipeController next;
        next.setNotificationId(marker);
        next.swiped();
        QVERIFY(waitUntil([&] { return deletionsSent(marker) == 1 && !next.away(); }, 10000));
        // The log has not been cleared since the swipe, so zero covers the time without a
        // connection as well as the time after it.
        QCOMPARE(deletionsSent(id), 0);
    }
};

// Runs on a QCoreApplication, without a display, since the controllers are used here without any
// QML.
QTEST_GUILESS_MAIN(TestInvitationSwipe)
#include "tst_invitation_swipe.moc"
