/*
 * Shows one room's messages by pairing a paged fetch with a live query. fetchRoomMessages() has
 * the repository load an older page and, when rows arrived, adds a WatchRoomMessages event with a
 * higher limit; watchRoomMessages() then publishes what the wider query delivers. The model is
 * refilled from the state when its list changes. restoreState() empties the list and raises a
 * shared counter that silences follows begun earlier.
 */
#include "state/chats/message_bloc.h"

#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/logger.h"
#include "state/live_list_stream.h"
#include "state/state_log.h"

MessageBloc::MessageBloc(QObject *parent)
    : MessageBloc(RepositoryManager::instance(), parent)
{
}

MessageBloc::MessageBloc(RepositoryManager &repositories, QObject *parent)
    : StateHolder(MessageState{}, parent)
    , m_messages(&repositories.chatMessage)
    , m_conversations(&repositories.conversation)
    , m_model(new ChatMessageListModel(this))
{
    on(&MessageBloc::fetchRoomMessages, EventTransformer::throttleKeepingLatest);
    on(&MessageBloc::watchRoomMessages, EventTransformer::restartable);
    on(&MessageBloc::updateUnreadCount);
    on(&MessageBloc::restoreState);
    // A state that keeps the list (a status or a limit) leaves the rows alone.
    connect(this, &StateHolderBase::stateChanged, this, [this] {
        // The comparison is by delivery, so a status change does not rebuild the rows;
        // m_shownMessages remembers which delivery the model holds.
        if (state().roomMessages == m_shownMessages)
            return;
        m_shownMessages = state().roomMessages;
        m_model->setMessages(m_shownMessages.items());
    });
}

void MessageBloc::watch(const QString &room, qint64 limit)
{
    add(WatchRoomMessages{{}, room, limit > 0 ? std::optional<qint64>(limit) : std::nullopt});
}

QCoro::Task<> MessageBloc::fetchRoomMessages(MessageFetched event, Publisher publisher)
{
    DebugOutput::write(stateLog(), QStringLiteral("Fetching room messages..."));
    DebugOutput::write(stateLog(), QStringLiteral("Has reached max: ") + (publisher.state().hasReachedMax
                                                                              ? QStringLiteral("true")
                                                                              : QStringLiteral("false")));
    if (publisher.state().hasReachedMax) {
        co_return;
    }
    std::optional<QString> cursor;
    if (!publisher.state().roomMessages.isEmpty()) {
        // The list runs newest first, so its last entry is the oldest one and the page continues
        // from there. An empty list sends no cursor.
        cursor = publisher.state().roomMessages.items().last().message.id;
    }
    ChatMessageRepository *messages = m_messages;
    ConversationRepository *conversations = m_conversations;
    try {
        const QList<ChatMessageData> page =
            co_await messages->getMessagesInRoom(event.room, cursor, event.type);
        const std::optional<ConversationData> conversation = co_await conversations->get(event.room);
        // A conversation that is not found counts as not ended, so paging stays possible.
        const bool ended = conversation && conversation->hasReachedEnd;
        // Checked after both awaits: a handler that is done by then must neither add a follow nor
        // publish.
        if (publisher.isDone()) {
            co_return;
        }
        // The end needs both signs. An empty page without the end flag falls through to the last
        // publish, which leaves hasReachedMax false so that a later fetch can try again.
        if (page.isEmpty() && ended) {
            publisher.publish(
                publisher.state().copyWith({.status = BlocStatus::success, .hasReachedMax = true}));
            co_return;
        }
        if (!page.isEmpty()) {
            // From a limit of 50 this follows with 100. The state's own limit moves only when the
            // new follow delivers, and the restartable handler ends the narrower follow.
            add(WatchRoomMessages{{}, event.room, publisher.state().limit + pageSize});
        }
        publisher.publish(
            publisher.state().copyWith({.status = BlocStatus::success, .hasReachedMax = false}));
    } catch (...) {
        publisher.publish(publisher.state().copyWith({.status = BlocStatus::failure}));
    }
}

QCoro::Task<> MessageBloc::watchRoomMessages(WatchRoomMessages event, Publisher publisher)
{
    DebugOutput::write(stateLog(), QStringLiteral("Watching the messages of room ") + event.room);
    const qint64 limit = event.limit.value_or(publisher.state().limit);
    std::shared_ptr<LiveListStream<ChatMessageWithUser>> stream;
    try {
        stream = std::make_shared<LiveListStream<ChatMessageWithUser>>(
            m_messages->watchMessagesInRoom(event.room, limit));
    } catch (...) {
        DebugOutput::write(stateLog(), QStringLiteral("Could not watch the room's messages: ") +
                                           describeError(std::current_exception()));
        throw;
    }
    // The callbacks hold the counter itself and the value it had at the start. If that was 2 and a
    // reset makes it 3, later deliveries of this follow return the current state unchanged.
    const std::shared_ptr<const quint64> resets = m_resets;
    const quint64 resetsAtStart = *resets;
    const auto onData = [publisher, resets, resetsAtStart, limit](const QList<ChatMessageWithUser> &items) {
        if (*resets != resetsAtStart) {
            return publisher.state();
        }
        // The limit is published with the rows it produced, so the next fetch adds its page to the
        // limit really shown.
        return publisher.state().copyWith(
            {.roomMessages = SharedRecords<ChatMessageWithUser>(items), .limit = limit});
    };
    const auto onError = [publisher](std::exception_ptr error) {
        DebugOutput::write(stateLog(), describeError(error));
        return publisher.state().copyWith({.status = BlocStatus::failure});
    };
    auto follower = publisher.forEach(stream, onData, onError);
    co_await std::move(follower);
}

QCoro::Task<> MessageBloc::updateUnreadCount(UpdateUnreadUserChatCount event, Publisher publisher)
{
    // The event carries a difference, not a total: 3 with a count of -1 gives 2.
    publisher.publish(
        publisher.state().copyWith({.unreadUserChats = publisher.state().unreadUserChats + event.count}));
    co_return;
}

QCoro::Task<> MessageBloc::restoreState(RestoreState, Publisher publisher)
{
    // Raised before the empty list is published, so a delivery of the old follow that comes
    // afterwards cannot fill it again.
    ++*m_resets;
    publisher.publish(publisher.state().copyWith({.status = BlocStatus::initial,
                                                  .unreadUserChats = 0,
                                                  .roomMessages = SharedRecords<ChatMessageWithUser>(),
                                                  .hasReachedMax = false}));
    co_return;
}
