/*
 * Passes the chat events of the live channel on to the bus, the message cache and the
 * notifications. A received message is parsed, published and added to the channel's batch;
 * afterStored then gets the stored message or the failure and decides whether the user is told.
 * Confirmations and recipient statuses skip the batch and go straight to the message repository.
 */
#include "live/chat_event_handlers.h"

#include "api/live_channel_logger.h"
#include "cache/repository_manager.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "live/local_notifications_service.h"
#include "live/sockets_service.h"

#include <QPointer>

namespace {

// A received message's map as the bus carries it; the content shares the
// text already read from it instead of being copied once more.
QVariantMap busMapOf(const QJsonObject &payload, const QString &content)
{
    QVariantMap map;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        map.insert(it.key(),
                   it.key() == QLatin1String("content") ? QVariant(content) : it.value().toVariant());
    return map;
}

} // namespace

ChatEventHandlers::ChatEventHandlers(SocketsService &service)
    : m_service(service)
{
}

QCoro::Task<> ChatEventHandlers::receiveMessage(QJsonValue payload)
{
    // Read before anything is copied or published: a record of the wrong type
    // costs no more than finding that out.
    ChatMessage message = ChatMessage::fromJson(payload);
    // Published without waiting for the store, so a failed store does not keep the message from
    // the bus. The content must be read here, before the move below takes it away.
    m_service.publish(QStringLiteral("message"), busMapOf(payload.toObject(), message.content));
    // The callback holds a bare this, so the batch must not call it once these handlers are gone.
    m_service.m_incoming.add(
        std::move(message),
        [this](const ChatMessage &stored, std::exception_ptr failure) { afterStored(stored, failure); });
    co_return;
}

void ChatEventHandlers::afterStored(const ChatMessage &message, std::exception_ptr failure)
{
    if (failure) {
        liveChannelLogger().error(
            QStringLiteral("SocketsService: chat:message failed: %1").arg(describeError(failure)), failure);
        return;
    }
    // A message of the user's own raises no notification; it closes those of its room instead.
    if (m_service.isOwnUser(message.creator)) {
        m_service.closeRoomNotifications(message.conversation);
        return;
    }
    if (m_service.isSeen(message.conversation))
        return;
    // A user message notifies whatever its text says, a match message only when it mentions this
    // user, and other types do not notify.
    const bool notify = message.type == ChatMessageType::user ||
                        (message.type == ChatMessageType::match &&
                         SocketsService::mentions(message.content, m_service.mentionName()));
    // Started without waiting, as this callback is no coroutine; nothing here depends on the
    // notification's result.
    if (notify)
        QCoro::connect(m_service.notifications().displayRoomMessage(message), &m_service, [] {});
}

QCoro::Task<> ChatEventHandlers::confirmSentMessage(QJsonValue payload)
{
    const QJsonObject answer = StrictJson::toObject(payload, QStringLiteral("chat:sended_message"));
    const QJsonObject stored = StrictJson::requireObject(answer, QStringLiteral("message"));
    // The uid sits in the answer itself, the id and date in its nested message: {"uid": "a",
    // "message": {"id": "7", "date": ...}} passes "a", "7" and the date.
    co_await m_service.repositories().chatMessage.messageSended(
        StrictJson::requireString(answer, QStringLiteral("uid")),
        StrictJson::requireString(stored, QStringLiteral("id")),
        StrictJson::requireDate(stored, QStringLiteral("date")));
}

QCoro::Task<> ChatEventHandlers::updateRecipientStatus(QJsonValue payload)
{
    const UpdateRecipientModel update = UpdateRecipientModel::fromJson(payload);
    co_await m_service.repositories().chatMessage.updateMessageStatus(update.id, update.status);
}
