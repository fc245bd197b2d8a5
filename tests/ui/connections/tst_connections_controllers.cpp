#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/failures.h"
#include "i18n/locale_settings.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "shell/route_table.h"
#include "shell/service_locator.h"
#include "shell/token_source.h"
#include "state/chats/chats_bloc.h"
#include "ui/chat/chat_list_controller.h"
#include "ui/connections/friends_grid_controller.h"
#include "ui/connections/report_user_form.h"
#include "ui/connections/user_search.h"
#include "ui/notifications/notification_actions.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// How many times the service was asked for the chat list.
int chatListAsks(const RawHttpServer &service)
{
    return int(
        std::count_if(service.received().cbegin(), service.received().cend(),
                      [](const QByteArray &request) { return request.startsWith("GET /messages/users"); }));
}

} // namespace

// The rules of the user search, the notification views and the report form
// that hold without the service.
class TestChatControllers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QTASK_VALUE(LocaleSettings::instance().setLocale(AppLocale::en)); }

    // Each list's holder status and whether it holds no row, and what the screen draws for them.
    void theChatListShowsItsState_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<ChatListController::View>("view");
        QTest::newRow("loading, nothing yet") << BlocStatus::initial << true << ChatListController::Spinner;
        QTest::newRow("loading over cached chats")
            << BlocStatus::initial << false << ChatListController::Spinner;
        QTest::newRow("loaded, no chat") << BlocStatus::success << true << ChatListController::Empty;
        QTest::newRow("loaded chats") << BlocStatus::success << false << ChatListController::Entries;
        QTest::newRow("failed, no chat") << BlocStatus::failure << true << ChatListController::Failed;
        QTest::newRow("failed over chats") << BlocStatus::failure << false << ChatListController::Entries;
    }

    void theChatListShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(ChatListController::View, view);
        QCOMPARE(ChatListController::viewFor(status, empty), view);
    }

    void reopeningTheChatsPageAsksAgainOnlyAfterAFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<BlocStatus>("outcome");
        QTest::addColumn<int>("asksAgain");
        QTest::newRow("the list failed")
            << 503 << QByteArray(R"({"message":"UNAVAILABLE"})") << BlocStatus::failure << 1;
        QTest::newRow("the list loaded") << 200 << QByteArray("[]") << BlocStatus::success << 0;
    }

    // Each opening of the chats page starts its list pane over the process-wide
    // holder: a list whose last load failed is asked for again, a loaded one is not.
    void reopeningTheChatsPageAsksAgainOnlyAfterAFailure()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(BlocStatus, outcome);
        QFETCH(int, asksAgain);
        QVERIFY_TASK(RepositoryManager::instance().clearAllData());
        RawHttpServer service;
        service.setReply(status, "application/json", body);
        QVERIFY(service.listen());
        Configuration::instance().loadFromText(u"API_URL=%1\n"_s.arg(service.baseUrl()));
        ChatsBloc chats;
        {
            ChatListController first(chats, nullptr);
            first.start();
            QTRY_VERIFY_WITH_TIMEOUT(chats.status() == outcome, 10000);
        }
        QCOMPARE(chatListAsks(service), 1);

        ChatListController again(chats, nullptr);
        again.start();
        if (asksAgain) {
            QTRY_COMPARE_WITH_TIMEOUT(chatListAsks(service), 2, 10000);
        } else {
            QTest::qWait(500);
            QCOMPARE(chatListAsks(service), 1);
        }
        QVERIFY_TASK(chats.stopRunning());
    }

    void theFriendsGridShowsItsState_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<FriendsGridController::View>("view");
        QTest::newRow("loading, nothing yet")
            << BlocStatus::initial << true << FriendsGridController::Spinner;
        QTest::newRow("loading over friends")
            << BlocStatus::initial << false << FriendsGridController::Spinner;
        QTest::newRow("loaded, no friend") << BlocStatus::success << true << FriendsGridController::Empty;
        QTest::newRow("loaded friends") << BlocStatus::success << false << FriendsGridController::Grid;
        QTest::newRow("failed, no friend") << BlocStatus::failure << true << FriendsGridController::Failed;
        QTest::newRow("failed over friends") << BlocStatus::failure << false << FriendsGridController::Grid;
    }

    void theFriendsGridShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(FriendsGridController::View, view);
        QCOMPARE(FriendsGridController::viewFor(status, empty), view);
    }

    void theNotificationsPageShowsItsState_data()
    {
        QTest::addColumn<BlocStatus>("status");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<NotificationActions::View>("view");
        QTest::newRow("loading, nothing yet") << BlocStatus::initial << true << NotificationActions::Spinner;
        QTest::newRow("loading under notices")
            << BlocStatus::initial << false << NotificationActions::Spinner;
        QTest::newRow("loaded, no notice") << BlocStatus::success << true << NotificationActions::Empty;
        QTest::newRow("loaded notices") << BlocStatus::success << false << NotificationActions::None;
        QTest::newRow("failed, no notice") << BlocStatus::failure << true << NotificationActions::Failed;
        QTest::newRow("failed under notices") << BlocStatus::failure << false << NotificationActions::None;
    }

    void theNotificationsPageShowsItsState()
    {
        QFETCH(BlocStatus, status);
        QFETCH(bool, empty);
        QFETCH(NotificationActions::View, view);
        QCOMPARE(NotificationActions::viewFor(status, empty), view);
    }

    // A failed query yields no hits: "No users found", never an error of its own.
    void theUserSearchShowsItsState_data()
    {
        QTest::addColumn<UserSearch::Phase>("phase");
        QTest::addColumn<bool>("noUsers");
        QTest::addColumn<UserSearch::Shown>("shown");
        QTest::newRow("empty field or pending edits") << UserSearch::Empty << true << UserSearch::Nothing;
        QTest::newRow("a query runs") << UserSearch::Searching << true << UserSearch::Spinner;
        QTest::newRow("answered without hits") << UserSearch::Answered << true << UserSearch::NoUsers;
        QTest::newRow("answered with hits") << UserSearch::Answered << false << UserSearch::Users;
    }

    void theUserSearchShowsItsState()
    {
        QFETCH(UserSearch::Phase, phase);
        QFETCH(bool, noUsers);
        QFETCH(UserSearch::Shown, shown);
        QCOMPARE(UserSearch::shownFor(phase, noUsers), shown);
    }

    void searchRepliesBecomeHits_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("usernames");

        QTest::newRow("the service's error map") << json(R"({"message": "USER_NOT_FOUND"})") << QStringList{};
        QTest::newRow("an empty list") << json("[]") << QStringList{};
        QTest::newRow("users in order")
            << json(R"([{"_id": "2", "name": "B", "username": "b", "thumb": "", "image": "", "connection": 4},
                        {"_id": "1", "name": "A", "username": "a", "thumb": "", "image": "", "connection": 9}])")
            << QStringList{u"b"_s, u"a"_s};
    }

    void searchRepliesBecomeHits()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, usernames);
        QStringList found;
        for (const QVariant &user : UserSearch::usersOf(reply))
            found << user.toMap().value(u"username"_s).toString();
        QCOMPARE(found, usernames);
    }

    void unreadableSearchRepliesFail_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("a text") << QJsonValue(u"users"_s);
        QTest::newRow("a user without a thumb")
            << json(R"([{"_id": "1", "name": "A", "username": "a", "image": ""}])");
    }

    void unreadableSearchRepliesFail()
    {
        QFETCH(QJsonValue, reply);
        QVERIFY_THROWS_EXCEPTION(TypeError, UserSearch::usersOf(reply));
    }

    void editsThatEndEmptySendNothing()
    {
        UserSearch search;
        QSignalSpy phases(&search, &UserSearch::phaseChanged);
        search.edit(u"a"_s);
        search.edit(u"ab"_s);
        search.edit(u""_s);
        QCOMPARE(search.pendingEdits(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(search.pendingEdits(), 0, 5000);
        QCOMPARE(search.phase(), UserSearch::Empty);
        QCOMPARE(phases.count(), 0);
    }

    void aSearchRemovedWithPendingEditsEndsQuietly()
    {
        auto search = std::make_unique<UserSearch>();
        search->edit(u"ana"_s);
        search.reset();
        QTest::qWait(UserSearch::pauseMs + 200);
    }

    void theBottomIsNinetyPercentOfTheExtent_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("extent");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("top") << 0.0 << 1000.0 << false;
        QTest::newRow("just short") << 899.0 << 1000.0 << false;
        QTest::newRow("ninety percent") << 900.0 << 1000.0 << true;
        QTest::newRow("overshoot") << 1040.0 << 1000.0 << true;
        QTest::newRow("nothing to scroll") << 0.0 << 0.0 << false;
    }

    void theBottomIsNinetyPercentOfTheExtent()
    {
        QFETCH(double, position);
        QFETCH(double, extent);
        QFETCH(bool, bottom);
        QCOMPARE(NotificationActions::isBottom(position, extent), bottom);
    }

    void notificationsOpenTheirMatchAsOneSegment_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::newRow("invitation") << 2 << u"65f0a1"_s << u"/match/65f0a1"_s;
        QTest::newRow("a path with a slash and a query stays one segment")
            << 2 << u"a/b?c=d#e"_s << u"/match/a%2Fb%3Fc%3Dd%23e"_s;
        QTest::newRow("system notifications open nothing") << 0 << u"/home-user"_s << QString();
        QTest::newRow("no path opens nothing") << 2 << QString() << QString();
    }

    void notificationsOpenTheirMatchAsOneSegment()
    {
        QFETCH(int, type);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QCOMPARE(NotificationActions::targetOf(type, path), target);
    }

    void theReportFormChecksItsFields_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("errors");

        const QString required = u"This field is required"_s;
        QTest::newRow("three empty fields")
            << int(ReportUserForm::noType) << QString() << false << QStringList{required, required, required};
        QTest::newRow("101 characters") << 0 << QString(101, u'x') << true
                                        << QStringList{QString(), u"Maximum 100 characters"_s, QString()};
        QTest::newRow("a description of spaces")
            << 1 << u"   "_s << true << QStringList{QString(), required, QString()};
    }

    void theReportFormChecksItsFields()
    {
        QFETCH(int, type);
        QFETCH(QString, description);
        QFETCH(bool, withFile);
        QFETCH(QStringList, errors);
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy sending(&form, &ReportUserForm::sendingChanged);
        QSignalSpy closing(&form, &ReportUserForm::closeRequested);
        if (withFile)
            form.chooseMedia(QUrl::fromLocalFile(image));
        form.submit(type, description);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}), errors);
        QVERIFY(!form.sending());
        QCOMPARE(closing.count(), 0);
    }

    void oneHundredCharactersPass()
    {
        ReportUserForm form;
        form.checkDescription(QString(100, u'x'));
        QCOMPARE(form.descriptionError(), QString());
        form.checkDescription(QString(101, u'x'));
        QCOMPARE(form.descriptionError(), u"Maximum 100 characters"_s);
    }

    void aFileThatCannotBeReadIsRefusedBeforeSending()
    {
        ReportUserForm form;
        form.chooseMedia(QUrl::fromLocalFile(u"/nonexistent/evidence.png"_s));
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QVERIFY(!form.mediaError().isEmpty());
        QVERIFY(form.mediaError() != u"This field is required"_s);
        QCOMPARE(ReportUserForm::localPathOf(u"file:///tmp/a%20b.png"_s), u"/tmp/a b.png"_s);
    }

    // A report half filled in when another page comes over the profile (a
    // notification's click): the dialog closes, the page hides, in either
    // order. The report waits under the covering page and shows again with its
    // type, description and picture once the page is back; a report the person
    // closes is gone, and the next one starts empty.
    void aReportUnderACoveringPageWaitsForItsReturn_data()
    {
        QTest::addColumn<bool>("closedFirst");
        QTest::newRow("the page hides, then the dialog closes") << false;
        QTest::newRow("the dialog closes, then the page hides") << true;
    }

    void aReportUnderACoveringPageWaitsForItsReturn()
    {
        QFETCH(bool, closedFirst);
        RouteDefinition profilePage;
        profilePage.pattern = u"/user/:id"_s;
        RouteDefinition notificationsPage;
        notificationsPage.pattern = u"/notifications"_s;
        TokenSource token(TokenSource::State::present);
        auto router = std::make_shared<Router>(token.reader(), routingLogger(),
                                               RouteTable({profilePage, notificationsPage}));
        ServiceLocator::instance().registerSingleton(router);
        const auto forget = qScopeGuard([] { ServiceLocator::instance().clear(); });
        router->go(u"/user/diego"_s);
        QTRY_COMPARE(router->location(), u"/user/diego"_s);
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy dialog(&form, &ReportUserForm::dialogShownChanged);
        form.begin();
        QVERIFY(form.dialogShown());
        form.checkType(1);
        form.checkDescription(u"Spam links"_s);
        form.chooseMedia(QUrl::fromLocalFile(image));
        form.checkDescription(QString(101, u'x'));
        form.checkDescription(u"Spam links in chat"_s);

        router->push(u"/notifications"_s);
        QTRY_COMPARE(router->location(), u"/notifications"_s);
        if (closedFirst) {
            form.dialogClosed();
            form.setShown(false);
        } else {
            form.setShown(false);
            form.dialogClosed();
        }
        QVERIFY(!form.dialogShown());

        router->pop();
        QTRY_COMPARE(router->location(), u"/user/diego"_s);
        form.setShown(true);
        QVERIFY(form.dialogShown());
        QCOMPARE(dialog.count(), 3);
        QCOMPARE(form.chosenType(), 1);
        QCOMPARE(form.description(), u"Spam links in chat"_s);
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}),
                 (QStringList{QString(), QString(), QString()}));

        // Closed by the person: the report ends, and the next begins empty.
        form.dialogClosed();
        QVERIFY(!form.dialogShown());
        form.begin();
        QVERIFY(form.dialogShown());
        QCOMPARE(form.chosenType(), int(ReportUserForm::noType));
        QCOMPARE(form.description(), QString());
        QCOMPARE(form.mediaName(), QString());
    }

    // The service's port is closed: the send fails without an answer, the form
    // keeps what was chosen and typed and says what failed, and a new submit sends again.
    void aReportThatReachesNoServiceKeepsTheDialog()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs the private session bus of scripts/test-session.sh");
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Configuration::instance().loadFromText(u"API_URL=http://127.0.0.1:%1\n"_s.arg(port));
        QTemporaryDir folder;
        const QString image = folder.filePath(u"evidence.png"_s);
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        ReportUserForm form;
        QSignalSpy closing(&form, &ReportUserForm::closeRequested);
        form.setUserId(u"diego"_s);
        form.chooseMedia(QUrl::fromLocalFile(image));
        form.submit(0, u"Spam links"_s);
        QVERIFY(form.sending());
        QTRY_VERIFY_WITH_TIMEOUT(!form.sending(), 20000);
        QCOMPARE(closing.count(), 0);
        QCOMPARE(form.sendError(), u"The report could not be sent. Check your connection and try again."_s);
        QCOMPARE(form.mediaName(), u"evidence.png"_s);
        QCOMPARE((QStringList{form.typeError(), form.descriptionError(), form.mediaError()}),
                 (QStringList{QString(), QString(), QString()}));

        form.submit(0, u"Spam links"_s);
        QVERIFY(form.sending());
        QCOMPARE(form.sendError(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!form.sending(), 20000);
        QCOMPARE(closing.count(), 0);
        QVERIFY(!form.sendError().isEmpty());
    }
};

QTEST_MAIN(TestChatControllers)
#include "tst_connections_controllers.moc"
