#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "peers/raw_http_server.h"
#include "peers/task_wait.h"
#include "state/chats/chats_bloc.h"
#include "ui/chat/chat_list_controller.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// How many times the service was asked for the chat list.
int chatListAsks(const RawHttpServer &service)
{
    return int(
        std::count_if(service.received().cbegin(), service.received().cend(),
                      [](const QByteArray &request) { return request.startsWith("GET /messages/users"); }));
}

} // namespace

// What the chats page's list pane draws for its holder, and when it asks the service again.
class TestChatListController : public QObject {
    Q_OBJECT

private slots:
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
            // A pane over a holder of its own asks at once; once its answer has
            // come, an ask of the loaded list's pane would have reached the service too.
            ChatsBloc fresh;
            ChatListController later(fresh, nullptr);
            later.start();
            QTRY_VERIFY_WITH_TIMEOUT(fresh.status() == BlocStatus::success, 10000);
            QCOMPARE(chatListAsks(service), 2);
            QVERIFY_TASK(fresh.stopRunning());
        }
        QVERIFY_TASK(chats.stopRunning());
    }
};

QTEST_MAIN(TestChatListController)
#include "tst_chat_list_controller.moc"
