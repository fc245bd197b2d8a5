/*
 * Runs the direct chat list as three event handlers that publish copies of one state.
 * fetchUserChats() asks the repository for chats and publishes the status, the end flag and a
 * count, but not the list; the list reaches the state through the live query that watchUserChats()
 * follows. Each state change then passes the list on to the model, so chats show up only while a
 * follow runs or after it delivered.
 */
#include "state/chats/chats_bloc.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/live_list_stream.h"
#include "state/state_log.h"

ChatsBloc::ChatsBloc(QObject *parent)
    : ChatsBloc(RepositoryManager::instance(), parent)
{
}

ChatsBloc::ChatsBloc(RepositoryManager &repositories, QObject *parent)
    : StateHolder(ChatsState{}, parent)
    , m_messages(&repositories.chatMessage)
    , m_model(new UserChatListModel(this))
{
    on(&ChatsBloc::fetchUserChats, EventTransformer::throttleDroppable);
    // The home page sends WatchUserChats at every visit: each one replaces the follow
    // before it, so the list is followed once, not once per visit.
    on(&ChatsBloc::watchUserChats, EventTransformer::restartable);
    on(&ChatsBloc::restoreState);
    connect(this, &StateHolderBase::stateChanged, this,
            [this] { m_model->setChats(state().usersChats.items()); });
}

QCoro::Task<> ChatsBloc::fetchUserChats(UserChatsFetched, Publisher publisher)
{
    // Once the end is reached, fetches do nothing until restoreState() clears the flag.
    if (publisher.state().hasReachedMax) {
        co_return;
    }
    ChatMessageRepository *messages = m_messages;
    try {
        const QList<UserChat> chats =
            co_await messages->getUsersChats(true, publisher.state().usersChats.size());
        // With a page size of 30, an answer of 12 chats sets the flag, while one of exactly 30
        // leaves it open and the next fetch decides.
        if (chats.size() < pageSize) {
            publisher.publish(publisher.state().copyWith({.hasReachedMax = true}));
        }
        publisher.publish(publisher.state().copyWith(
            {.status = BlocStatus::success, .unreadCount = ChatsState::waitingIn(chats)}));
    } catch (...) {
        publisher.publish(publisher.state().copyWith({.status = BlocStatus::failure}));
    }
}

QCoro::Task<> ChatsBloc::watchUserChats(WatchUserChats, Publisher publisher)
{
    DebugOutput::write(stateLog(), QStringLiteral("Watching the direct chats"));
    std::shared_ptr<LiveListStream<UserChat>> stream;
    try {
        // Shared, because the follower reads the stream and the handler still needs it afterwards
        // to wait for idle().
        stream = std::make_shared<LiveListStream<UserChat>>(m_messages->watchUserChats());
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("Could not watch the direct chats: ") +
                                           describeError(std::current_exception()));
        throw;
    }
    // The list and its count come from the same delivery and go out in one state; the status stays
    // with the fetch.
    const auto onData = [publisher](const QList<UserChat> &chats) {
        return publisher.state().copyWith(
            {.usersChats = SharedRecords<UserChat>(chats), .unreadCount = ChatsState::waitingIn(chats)});
    };
    const auto onError = [publisher](std::exception_ptr error) {
        DebugOutput::write(stateLog(), describeError(error));
        return publisher.state().copyWith({.status = BlocStatus::failure});
    };
    auto follower = publisher.forEach(stream, onData, onError);
    co_await std::move(follower);
    // A chat list still being built may fetch friendships and users into the cache;
    // a follow that was stopped ends after it, not while the cache is being cleared.
    co_await stream->idle();
}

QCoro::Task<> ChatsBloc::restoreState(RestoreUserChats, Publisher publisher)
{
    publisher.publish(publisher.state().copyWith(
        {.status = BlocStatus::initial, .usersChats = SharedRecords<UserChat>(), .hasReachedMax = false}));
    co_return;
}
