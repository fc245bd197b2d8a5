/*
 * Stores a reply typed into a chat notification as a new message row in the cache. The entry point
 * drops calls without an application object or typed text and hands the rest to a helper, which
 * loads the configuration, parses the answered message, reads the user id and writes the row. The
 * helper signals failure by throwing, and the entry point turns that into a debug line.
 */
#include "live/notification_tap_background.h"

#include "api/live_log.h"
#include "cache/repository_manager.h"
#include "core/app_paths.h"
#include "core/configuration.h"
#include "core/debug_output.h"
#include "core/failures.h"
#include "core/logger.h"
#include "models/chat.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

QCoro::Task<> storeReply(NotificationResponse response, BackgroundReplySetup setup)
{
    DebugOutput::write(liveLog(), QStringLiteral("Notification response: ") + response.payload);
    Configuration::instance().load(setup.configurationPath.isEmpty()
                                       ? AppPaths::assetPath(QStringLiteral("assets/.env.prod"))
                                       : setup.configurationPath);
    if (response.payload.isEmpty())
        throw ArgumentError(QStringLiteral("the response carries no payload"));
    const ChatMessage answered = chatMessageFromJson(response.payload.toUtf8());
    // A fresh id makes the createOrUpdate below add a row instead of changing the answered
    // message.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<QString> userId = co_await setup.store.read(QStringLiteral("userId"));
    DebugOutput::write(liveLog(), QStringLiteral("User ID: ") + userId.value_or(QStringLiteral("null")));
    if (!userId)
        throw StateError(QStringLiteral("no signed-in user id"));
    RepositoryManager &registry = setup.repositories ? *setup.repositories : RepositoryManager::instance();
    // Conversation and type come from the answered message. Dereferencing the input relies on the
    // caller having checked that it is set.
    co_await registry.chatMessage.createOrUpdate(
        ChatMessageCompanion::insert(id, ChatMessageStatus::sent, *response.input, answered.conversation,
                                     *userId, Moment::now(), answered.type, {}, {}, true));
}

} // namespace

QCoro::Task<> notificationTapBackground(NotificationResponse response, BackgroundReplySetup setup)
{
    if (!QCoreApplication::instance()) {
        DebugOutput::write(liveLog(),
                           QStringLiteral("Error in notificationTapBackground: no application object"));
        co_return;
    }
    if (!response.input)
        co_return;
    try {
        co_await storeReply(std::move(response), std::move(setup));
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error in notificationTapBackground: ") +
                                          describeError(std::current_exception()));
    }
}
