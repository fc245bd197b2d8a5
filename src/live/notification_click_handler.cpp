/*
 * Turns a clicked notification into a shell navigation by trying one reading of its payload after
 * another. The click signal starts a coroutine that reveals the window, tries the match and
 * connection request readings, which finish without waiting, and then the accepted connection and
 * chat message readings, which wait on the user cache. A reading that throws hands over to the
 * next, except the last, whose failure is reported. The handler may be deleted during a wait, so
 * these coroutines hold a QPointer to it.
 */
#include "live/notification_click_handler.h"

#include "cache/records/match_data.h"
#include "cache/repository_manager.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "core/uncaught_error.h"
#include "live/live_shell_hooks.h"
#include "live/local_notifications_service.h"
#include "models/chat.h"
#include "models/connection.h"
#include "models/user.h"

#include <QPointer>

namespace {

QJsonObject objectOf(const QString &payload)
{
    return StrictJson::parseObject(payload.toUtf8());
}

QVariant chatUserOf(const UserData &row)
{
    ChatUser user;
    user.id = row.id;
    user.name = row.name;
    user.thumb = row.thumb;
    user.username = row.username;
    return QVariant::fromValue(user);
}

// Meant for catch blocks, where std::current_exception() is the exception being handled.
QString currentErrorText()
{
    return describeError(std::current_exception());
}

} // namespace

NotificationClickHandler::NotificationClickHandler(LocalNotificationsService &notifications,
                                                   LiveShellHooks &shell, SecureStore store,
                                                   RepositoryManager *repositories, QObject *parent)
    : QObject(parent)
    , m_shell(&shell)
    , m_logger(notifications.logger())
    , m_store(std::move(store))
    , m_repositories(repositories)
{
    connect(&notifications, &LocalNotificationsService::notificationClicked, this,
            [this](const QString &payload) {
                // A QCoro task starts at the call and goes on after its handle is dropped, so the
                // slot returns at the first wait. The context `this` guards only the empty
                // callback and does not cancel the task.
                QCoro::connect(onDidReceiveNotificationResponse(payload), this, [] {});
            });
}

RepositoryManager &NotificationClickHandler::repositories()
{
    return m_repositories ? *m_repositories : RepositoryManager::instance();
}

QCoro::Task<> NotificationClickHandler::onDidReceiveNotificationResponse(QString payload)
{
    QPointer<NotificationClickHandler> self(this);
    m_shell->revealWindow();
    if (payload.isEmpty()) {
        m_logger.info(QStringLiteral("Notification payload is empty."));
        co_return;
    }
    if (openMatch(payload) || openConnectionRequest(payload))
        co_return;
    const bool opened = co_await openAcceptedConnection(payload);
    if (self && !opened)
        co_await openChat(payload);
}

bool NotificationClickHandler::openMatch(const QString &payload)
{
    try {
        const MatchData match = MatchData::fromJson(objectOf(payload));
        m_shell->pushLocation(QStringLiteral("/match/") + match.id, {});
        return true;
    } catch (...) {
        m_logger.debug(QStringLiteral("Not MatchData payload: ") + currentErrorText());
        return false;
    }
}

bool NotificationClickHandler::openConnectionRequest(const QString &payload)
{
    try {
        // The result is dropped: the parse serves as the test, by throwing on another kind of
        // payload.
        ConnectionRequest::fromJson(objectOf(payload));
        m_shell->pushNamed(QStringLiteral("notifications"), {});
        return true;
    } catch (...) {
        m_logger.debug(QStringLiteral("Not ConnectionRequest payload: ") + currentErrorText());
        return false;
    }
}

QCoro::Task<bool> NotificationClickHandler::openAcceptedConnection(QString payload)
{
    QPointer<NotificationClickHandler> self(this);
    try {
        const AcceptedConnection connection = AcceptedConnection::fromJson(objectOf(payload));
        const UserData accepting = co_await repositories().user.getUserById(connection.request.receiver);
        // True tells the caller to stop, as there is no handler left to open a chat.
        if (!self)
            co_return true;
        m_shell->goToNamed(QStringLiteral("chat"), chatUserOf(accepting));
        co_return true;
    } catch (...) {
        // A failed user lookup lands here too, and the payload is then tried as a chat message.
        if (self)
            m_logger.debug(QStringLiteral("Not AcceptedConnection payload: ") + currentErrorText());
    }
    co_return false;
}

// A direct message opens the chat with its author, or with the other user of
// the friendship when the own user wrote it; a match message opens the match.
QCoro::Task<> NotificationClickHandler::openChat(QString payload)
{
    QPointer<NotificationClickHandler> self(this);
    try {
        const ChatMessage message = chatMessageFromJson(payload.toUtf8());
        // The conversation of such a message is used as the match id: "42" opens "/match/42".
        if (message.type != ChatMessageType::user) {
            m_shell->pushLocation(QStringLiteral("/match/") + message.conversation, {});
            co_return;
        }
        RepositoryManager &registry = repositories();
        UserData partner = co_await registry.user.getUserById(message.creator);
        const std::optional<QString> ownId = co_await m_store.read(QStringLiteral("userId"));
        // With creator "u1", own id "u1" and conversation "f7", the chat opens with the other user
        // of friendship "f7". Without a stored own id or a matching friendship row, the author
        // stays the partner.
        if (ownId && partner.id == *ownId) {
            if (const std::optional<UserData> other =
                    co_await registry.user.getUserByFriendship(message.conversation))
                partner = *other;
        }
        if (self)
            m_shell->goToNamed(QStringLiteral("chat"), chatUserOf(partner));
    } catch (...) {
        if (self)
            m_logger.handle(std::current_exception());
        reportUncaught(std::current_exception());
    }
}
