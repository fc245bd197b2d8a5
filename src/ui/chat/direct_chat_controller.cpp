#include "ui/chat/direct_chat_controller.h"

#include "cache/repository_manager.h"
#include "live/live_event_bus.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"
#include "shell/background_service.h"
#include "state/chats/message_bloc.h"
#include "ui/components/paging_zone.h"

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
    , m_command(std::move(command))
    , m_connected(subscriber(QStringLiteral("connected_socket")))
    , m_paging(new PagingZone(
          [this] {
              if (m_bloc)
                  m_bloc->fetch(m_room, ChatMessageType::user);
          },
          this))
{
    connect(m_connected.get(), &LiveEventSubscription::received, this, [this] {
        if (m_bloc && m_bloc->status() == BlocStatus::failure)
            retryOlderPage();
    });
}

DirectChatController::~DirectChatController()
{
    closeRoom(false);
}

std::optional<ChatUser> DirectChatController::chatUserOf(const QVariant &value)
{
    if (value.canConvert<ChatUser>() && value.metaType() == QMetaType::fromType<ChatUser>())
        return value.value<ChatUser>();
    if (value.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariantMap map = value.toMap();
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

DirectChatController::History DirectChatController::history() const
{
    if (!m_bloc)
        return Initial;
    return historyFor(m_bloc->status(), m_bloc->state().roomMessages.isEmpty());
}

DirectChatController::History DirectChatController::historyFor(BlocStatus status, bool empty)
{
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
    return m_bloc && m_bloc->status() == BlocStatus::failure && !m_bloc->state().roomMessages.isEmpty();
}

void DirectChatController::retryOlderPage()
{
    if (!m_bloc)
        return;
    m_bloc->fetch(m_room, ChatMessageType::user);
}

void DirectChatController::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (!m_bloc)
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
    m_bloc = new MessageBloc(this);
    m_paging->serve(m_bloc->roomMessages(), [this] {
        return m_bloc && !m_bloc->hasReachedMax() && m_bloc->roomMessages()->rowCount() > 0;
    });
    connect(m_bloc, &StateHolderBase::stateChanged, this, &DirectChatController::historyChanged);
    m_bloc->fetch(room, ChatMessageType::user);
    m_rows = new ChatHistoryRows(this);
    m_rows->setOtherUserId(m_user->id);
    m_rows->setSourceModel(m_bloc->roomMessages());
    if (m_shown)
        joinRoom();
    m_bloc->watch(room);
    setLookup(Found);
    emit historyChanged();
}

void DirectChatController::closeRoom(bool announce)
{
    if (!m_bloc)
        return;
    if (m_shown)
        leaveRoom();
    m_bloc->restore();
    m_bloc->disconnect(this);
    m_bloc->deleteLater();
    m_bloc = nullptr;
    ChatHistoryRows *rows = m_rows;
    m_rows = nullptr;
    m_room.clear();
    if (announce) {
        emit lookupChanged();
        emit historyChanged();
    }
    rows->deleteLater();
}

void DirectChatController::joinRoom()
{
    m_command(QStringLiteral("chat:join_room"), QVariantMap{{QStringLiteral("room"), m_room}});
}

// The leave names its room: a page that ends after the page beneath showed
// again leaves that page's room open.
void DirectChatController::leaveRoom()
{
    m_command(QStringLiteral("chat:leave_room"), QVariantMap{{QStringLiteral("room"), m_room}});
}

void DirectChatController::setLookup(Lookup lookup)
{
    if (lookup == m_lookup && lookup != Finding)
        return;
    m_lookup = lookup;
    emit lookupChanged();
}
