/*
 * Runs one direct conversation from a chosen user to an open room. setUser closes the old room and
 * starts an asynchronous lookup; its result opens a ChatHistorySession, whose changes are passed
 * on as historyChanged. While m_history is null, the history getters give empty answers and no
 * room is joined or left. Joins and leaves follow m_shown, so a hidden page can hold a history
 * without being in its room.
 */
#include "ui/chat/direct_chat_controller.h"

#include "cache/repository_manager.h"
#include "live/live_event_bus.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "state/chats/message_bloc.h"
#include "ui/chat/chat_history_session.h"

#include <QJSValue>
#include <QVariantMap>

namespace {

QString textOf(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

DirectChatController::DirectChatController(QObject *parent)
    : DirectChatController(
          [](const QString &name, const QVariant &data) { backgroundService().invoke(name, data); },
          [](const QString &name) { return backgroundService().on(name); }, parent)
{
}

DirectChatController::DirectChatController(Command command, Subscriber subscriber, QObject *parent)
    : QObject(parent)
    , m_commands(std::move(command))
    , m_subscriber(std::move(subscriber))
{
}

DirectChatController::~DirectChatController()
{
    // No signals here: listeners would call back into an object that is being destroyed.
    closeRoom(false);
}

std::optional<ChatUser> DirectChatController::chatUserOf(const QVariant &value)
{
    if (value.canConvert<ChatUser>() && value.metaType() == QMetaType::fromType<ChatUser>())
        return value.value<ChatUser>();
    // A map made in QML arrives wrapped as a script value.
    const QVariant plain =
        value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (plain.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = plain.toMap();
    ChatUser user;
    user.id = map.contains(QStringLiteral("_id")) ? textOf(map, "_id") : textOf(map, "id");
    user.name = textOf(map, "name");
    user.thumb = textOf(map, "thumb");
    user.username = textOf(map, "username");
    if (user.id.isEmpty())
        return std::nullopt;
    return user;
}

void DirectChatController::setUser(const QVariant &value)
{
    const std::optional<ChatUser> user = chatUserOf(value);
    if (user && m_user && user->id == m_user->id)
        return;
    closeRoom(true);
    m_user = user;
    ++m_generation;
    emit userChanged();
    setLookup(user ? Finding : NoUser);
    if (user)
        QCoro::connect(findConversation(*user, m_generation), this, [] {});
}

ChatHistoryRows *DirectChatController::messages() const
{
    return m_history ? m_history->rows() : nullptr;
}

DirectChatController::History DirectChatController::history() const
{
    if (!m_history)
        return Initial;
    const MessageBloc &bloc = m_history->bloc();
    return historyFor(bloc.status(), bloc.state().roomMessages.isEmpty());
}

DirectChatController::History DirectChatController::historyFor(BlocStatus status, bool empty)
{
    // Messages on hand win over the status, so a failure while some are shown still reads as
    // Loaded.
    if (!empty)
        return Loaded;
    switch (status) {
    case BlocStatus::initial:
        return Initial;
    case BlocStatus::success:
        return Loaded;
    case BlocStatus::failure:
        return Failed;
    }
    return Initial;
}

bool DirectChatController::pageFailed() const
{
    return m_history && m_history->pageFailed();
}

void DirectChatController::retryOlderPage()
{
    if (m_history)
        m_history->retryOlderPage();
}

void DirectChatController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    // Before the room is open the flag is only stored; openRoom reads it to decide whether to
    // join.
    if (!m_history)
        return;
    if (m_shown)
        joinRoom();
    else
        leaveRoom();
}

QCoro::Task<> DirectChatController::findConversation(ChatUser user, quint64 generation)
{
    QPointer<DirectChatController> self(this);
    QString room;
    try {
        const FriendshipData friendship =
            co_await RepositoryManager::instance().friendship.getFriendshipByUserId(user.id);
        room = friendship.id;
        co_await LocalNotificationsService::instance().deleteRoomMessages(room);
    } catch (...) {
        // self is tested first, since m_generation belongs to an object that may have been
        // destroyed during the wait. With users A then B, A's lookup carries 1 while the counter
        // is 2, so its failure cannot overwrite B's state.
        if (self && generation == m_generation)
            setLookup(NotFound);
        co_return;
    }
    if (self && generation == m_generation)
        openRoom(room);
}

void DirectChatController::openRoom(const QString &room)
{
    m_room = room;
    auto *bloc = new MessageBloc;
    m_history = new ChatHistorySession(*bloc, ChatMessageType::user, m_subscriber, this);
    // The session's constructor needs the holder, so the holder is made first and then becomes its
    // child: Qt deletes children after the session's own destructor has run.
    bloc->setParent(m_history);
    connect(m_history, &ChatHistorySession::changed, this, &DirectChatController::historyChanged);
    m_history->rows()->setOtherUserId(m_user->id);
    m_history->open(room);
    if (m_shown)
        joinRoom();
    // Comes after m_room and m_history are set, because room and messages notify through
    // lookupChanged and may be read again at once.
    setLookup(Found);
    emit historyChanged();
}

void DirectChatController::closeRoom(bool announce)
{
    if (!m_history)
        return;
    // The leave must go out before m_room is cleared, as leaveRoom sends that name.
    if (m_shown)
        leaveRoom();
    ChatHistorySession *history = m_history;
    history->close();
    history->disconnect(this);
    m_history = nullptr;
    m_room.clear();
    if (announce) {
        // m_lookup has not changed, but room and messages share this signal and now read as empty
        // and null.
        emit lookupChanged();
        emit historyChanged();
    }
    history->deleteLater();
}

void DirectChatController::joinRoom()
{
    m_commands.joinRoom(m_room);
}

// The leave names its room: a page that ends after the page beneath showed
// again leaves that page's room open.
void DirectChatController::leaveRoom()
{
    m_commands.leaveRoom(m_room);
}

void DirectChatController::setLookup(Lookup lookup)
{
    // Finding passes even when repeated: choosing a second user during a lookup announces it
    // again.
    if (lookup == m_lookup && lookup != Finding)
        return;
    m_lookup = lookup;
    emit lookupChanged();
}
