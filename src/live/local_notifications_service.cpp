/*
 * Builds desktop notifications from chat, connection and match data and hands them to the
 * notification client. Chat messages collect in m_roomMessages, grouped by conversation; closing a
 * conversation removes its group, which also tells a suspended display task that its notification
 * is no longer wanted. The other notices leave nothing in that buffer. The display operations are
 * coroutines that look up users or matches, load a picture where there is one, fill a
 * NotificationContent and call show, with a QPointer to notice that the service was destroyed
 * during a wait. The public display and delete tasks catch their own exceptions.
 */
#include "live/local_notifications_service.h"

#include "api/live_log.h"
#include "cache/repository_manager.h"
#include "core/debug_output.h"
#include "core/resize_rawg_image.h"
#include "i18n/locale_settings.h"
#include "i18n/translations.h"
#include "live/notification_icons.h"
#include "models/platform_catalogue.h"
#include "models/shown_text.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>

namespace {

const QString defaultActionLabel = QStringLiteral("Open notification");
// Category names follow the freedesktop notification specification; chats, connections and matches
// each use their own.
const QString chatCategory = QStringLiteral("im.received");
const QString presenceCategory = QStringLiteral("presence");
const QString matchCategory = QStringLiteral("im");

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A click needs only the match's id; its texts are cut as a notification shows them.
QString payloadOf(MatchData match)
{
    // The match is passed by value, so the cuts change only the copy that goes into the payload.
    match.title = ShownText::cut(match.title);
    match.description = ShownText::cut(match.description);
    return jsonText(match.toJson());
}

// Call this only from a catch block: elsewhere std::current_exception returns null and there is no
// error to describe.
QString errorText()
{
    return describeError(std::current_exception());
}

} // namespace

std::shared_ptr<LocalNotificationsService> LocalNotificationsService::shared()
{
    // Built on the first call with the constructor's default arguments. The static keeps its own
    // reference until the process ends, so the plain reference from instance stays valid even when
    // no caller holds the shared pointer.
    static const auto service = std::make_shared<LocalNotificationsService>();
    return service;
}

LocalNotificationsService &LocalNotificationsService::instance()
{
    return *shared();
}

LocalNotificationsService::LocalNotificationsService(QDBusConnection bus, SecureStore store,
                                                     RepositoryManager *repositories, QString recordPath,
                                                     QObject *parent)
    : QObject(parent)
    , m_client(std::move(bus))
    , m_store(std::move(store))
    , m_repositories(repositories)
    , m_recordPath(std::move(recordPath))
{
    // Clicks are forwarded signal to signal; this class does not interpret the payload it once
    // attached.
    connect(&m_client, &DesktopNotificationClient::activated, this,
            &LocalNotificationsService::notificationClicked);
}

RepositoryManager &LocalNotificationsService::repositories()
{
    return m_repositories ? *m_repositories : RepositoryManager::instance();
}

int LocalNotificationsService::conversationNotificationId(const QString &conversationId)
{
    // FNV-1a over the UTF-8 text: stable across runs, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char byte : conversationId.toUtf8()) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and flip the upper 24 bits too, giving non-ASCII ids a different hash on
        // different platforms.
        hash ^= quint8(byte);
        // Unsigned overflow is intended here: the hash is defined modulo 2^32.
        hash *= 16777619u;
    }
    // Clearing the top bit keeps the id non-negative, so it cannot equal summaryId. For example,
    // the text "a" hashes to 0xe40c292c and yields 0x640c292c.
    return int(hash & 0x7fffffffu);
}

int LocalNotificationsService::epochSecondsId()
{
    // Single notices use the current Unix time in whole seconds as their id: 1700000000123 ms
    // gives 1700000000. No counter has to be kept between runs.
    return int(QDateTime::currentMSecsSinceEpoch() / 1000);
}

QCoro::Task<> LocalNotificationsService::initialize()
{
    m_client.initialize(defaultActionLabel, m_recordPath);
    QPointer<LocalNotificationsService> self(this);
    co_await m_client.withdrawEarlierRun();
    if (!self)
        co_return;
    // The capabilities are only logged. If the query fails, that is logged as well and the
    // exception stops here, so a missing notification server does not fail the start through this
    // step.
    try {
        const QStringList capabilities = co_await m_client.capabilities();
        if (self)
            m_logger.info(QStringLiteral("Notification Server Capabilities: [%1]")
                              .arg(capabilities.join(QStringLiteral(", "))));
    } catch (...) {
        if (self)
            m_logger.error(QStringLiteral("Could not connect to D-Bus Notification Server: ") + errorText());
    }
}

// The result points into m_roomMessages and is valid only until that list changes, so look the
// group up again after a wait instead of keeping the pointer. Reading first() relies on no group
// being empty: a group is created with one message and removed whole.
QList<ChatMessage> *LocalNotificationsService::groupOf(const QString &conversationId)
{
    for (auto &group : m_roomMessages) {
        if (group.first().conversation == conversationId)
            return &group;
    }
    return nullptr;
}

// Counts messages, not conversations: groups of three and two messages give 5.
qsizetype LocalNotificationsService::bufferedMessageCount() const
{
    qsizetype count = 0;
    for (const auto &group : m_roomMessages)
        count += group.size();
    return count;
}

// The buffer, the body and the payload keep only what a notification shows
// of the message, cut before the first wait: the chat keeps the whole text,
// and a click needs only its ids.
QCoro::Task<> LocalNotificationsService::displayRoomMessage(ChatMessage message)
{
    message.content = ShownText::cut(message.content, DesktopNotificationClient::bodyLimit);
    try {
        co_await showRoomMessage(message);
    } catch (...) {
        // This report touches no member, so it needs no check that the service still exists.
        DebugOutput::write(liveLog(), QStringLiteral("Error en displayMessage: ") + errorText());
    }
}

QCoro::Task<> LocalNotificationsService::showRoomMessage(ChatMessage message)
{
    QPointer<LocalNotificationsService> self(this);
    // The message enters the buffer before the first wait. A deletion that happens while this task
    // is suspended can then remove it, and the later group check sees that.
    if (auto *group = groupOf(message.conversation))
        group->append(message);
    else
        m_roomMessages.append({message});

    const std::optional<QString> currentUserId = co_await m_store.read(QStringLiteral("userId"));
    if (!self)
        co_return;
    // Without a stored user id nothing is shown, but the message stays in the buffer and counts
    // towards a later summary.
    if (!currentUserId) {
        m_logger.debug(QStringLiteral("Notification Error: currentUserId is null. Aborting."));
        co_return;
    }
    co_await logTitleDebug(message, *currentUserId);
    if (!self)
        co_return;

    // Each author is taken once, in order of first appearance: creators a, b, a give a, b. The
    // group pointer is used up before the next wait, during which the buffer may change.
    QStringList authors;
    if (const auto *group = groupOf(message.conversation)) {
        for (const ChatMessage &buffered : *group) {
            if (!authors.contains(buffered.creator))
                authors.append(buffered.creator);
        }
    }
    RepositoryManager &registry = repositories();
    for (const QString &author : std::as_const(authors))
        co_await registry.user.getUserById(author);
    const UserData creator = co_await registry.user.getUserById(message.creator);
    const QString title = co_await chatTitle(message, ShownText::cut(creator.name));
    if (!self)
        co_return;

    const auto image = co_await NotificationIcons::getRoundedLinuxIconData(QUrl(creator.thumb));
    // The conversation was opened or answered while its message was being read.
    if (!self || !groupOf(message.conversation))
        co_return;
    NotificationContent content;
    content.title = title;
    // The body is this message alone; earlier ones of the conversation show only in the summary's
    // count.
    content.body = message.content;
    content.urgency = NotificationContent::Urgency::critical;
    content.category = chatCategory;
    content.image = image;
    content.actionLabel = t().FORM().INPUT().REPLY();
    content.payload = QString::fromUtf8(chatMessageToJson(message));
    // The id depends only on the conversation, which keeps it to one notification however many
    // messages arrive.
    co_await m_client.show(conversationNotificationId(message.conversation), content);
    // The buffer is measured after the wait, as conversations may have come or gone meanwhile.
    // With one group there is no summary; from two on, each shown message refreshes it with the
    // sender's picture.
    if (self && m_roomMessages.size() >= 2)
        co_await showSummary(image, false);
}

// A mention in a match chat says which match it comes from.
QCoro::Task<QString> LocalNotificationsService::chatTitle(ChatMessage message, QString author)
{
    if (message.type != ChatMessageType::match)
        co_return author;
    // In a match chat the conversation id is the match id, so it serves directly as the key.
    const MatchData match = co_await repositories().match.getMatchById(message.conversation);
    co_return t().NOTIFICATIONS().MATCH_MESSAGE_TITLE({.name = author, .match = ShownText::cut(match.title)});
}

// Writes debug lines only and returns nothing to the caller. For a user chat it logs the other
// member of the friendship, while the title actually shown comes from chatTitle and is the
// author's name.
QCoro::Task<> LocalNotificationsService::logTitleDebug(ChatMessage message, QString currentUserId)
{
    QPointer<LocalNotificationsService> self(this);
    m_logger.debug(QStringLiteral("--- Notification Title Debug ---"));
    m_logger.debug(QStringLiteral("Current User ID: ") + currentUserId);
    m_logger.debug(QStringLiteral("Incoming Message Creator ID: ") + message.creator);
    RepositoryManager &registry = repositories();
    if (message.type == ChatMessageType::match) {
        const MatchData match = co_await registry.match.getMatchById(message.conversation);
        if (!self)
            co_return;
        m_logger.debug(QStringLiteral("Message type is Match. Title: ") + match.title);
    } else {
        m_logger.debug(QStringLiteral("Message type is User. Calculating other user's name..."));
        // In a user chat the conversation id is the friendship's id. A friendship that yields no
        // user is logged as "null".
        const std::optional<UserData> other =
            co_await registry.user.getUserByFriendship(message.conversation);
        if (!self)
            co_return;
        m_logger.debug(QStringLiteral("Calculated Title (Other User's Name): ") +
                       (other ? other->name : QStringLiteral("null")));
    }
    m_logger.debug(QStringLiteral("--- End Notification Title Debug ---"));
}

// Both counts are taken before the wait, so title and body describe the same moment: conversations
// holding three and one messages give 2 in the title and 4 in the body. No payload is set, because
// the summary stands for no single conversation.
QCoro::Task<> LocalNotificationsService::showSummary(std::optional<NotificationImage> image, bool refreshed)
{
    const qsizetype groups = m_roomMessages.size();
    NotificationContent content;
    content.title = t().NOTIFICATIONS().SUMMARY_TITLE({.count = groups});
    content.body = t().NOTIFICATIONS().SUMMARY_BODY({.count = bufferedMessageCount()});
    content.actionLabel = t().NOTIFICATIONS().SUMMARY_ACTION({.count = groups});
    content.category = chatCategory;
    content.image = image;
    if (refreshed)
        content.appIcon = NotificationIcons::applicationIcon();
    // The fixed id lets a later summary take the place of the current one and lets
    // deleteRoomMessages cancel it without having stored anything.
    co_await m_client.show(summaryId, content);
}

QCoro::Task<> LocalNotificationsService::updateSummaryNotification()
{
    QPointer<LocalNotificationsService> self(this);
    try {
        const std::optional<QString> currentUserId = co_await m_store.read(QStringLiteral("userId"));
        // The same rule as for a new message: without a stored user id, no summary is shown.
        if (!self || !currentUserId)
            co_return;
        co_await showSummary(std::nullopt, true);
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error updating summary: ") + errorText());
    }
}

// The id is taken by value so that the coroutine's own frame holds it; it is used again after
// waits, when a caller's string may be gone.
QCoro::Task<> LocalNotificationsService::deleteRoomMessages(QString conversationId)
{
    QPointer<LocalNotificationsService> self(this);
    try {
        DebugOutput::write(liveLog(), QStringLiteral("Delete messages of room ") + conversationId);
        // The group goes before the first wait. A showRoomMessage for this conversation that is
        // still loading its picture then finds no group and stops, instead of showing a
        // notification after it was cancelled.
        m_roomMessages.removeIf(
            [&](const QList<ChatMessage> &group) { return group.first().conversation == conversationId; });
        co_await m_client.cancel(conversationNotificationId(conversationId));
        if (!self)
            co_return;
        // A summary needs two conversations: going from two to one cancels it, going from three to
        // two redraws it with the new counts.
        if (m_roomMessages.size() < 2)
            co_await m_client.cancel(summaryId);
        else
            co_await updateSummaryNotification();
        DebugOutput::write(liveLog(),
                           QStringLiteral("Notificaciones eliminadas para la sala: ") + conversationId);
    } catch (...) {
        DebugOutput::write(liveLog(), QStringLiteral("Error al eliminar notificaciones: ") + errorText());
    }
}

QCoro::Task<> LocalNotificationsService::deleteAllNotifications()
{
    try {
        // Cleared before the wait for the same reason as in deleteRoomMessages: suspended chat
        // tasks find their group gone.
        m_roomMessages.clear();
        co_await m_client.cancelAll();
        DebugOutput::write(liveLog(), QStringLiteral("Todas las notificaciones fueron eliminadas"));
    } catch (...) {
        DebugOutput::write(liveLog(),
                           QStringLiteral("Error al eliminar todas las notificaciones: ") + errorText());
    }
}

QCoro::Task<> LocalNotificationsService::requestConnection(ConnectionRequest request)
{
    QPointer<LocalNotificationsService> self(this);
    try {
        const UserData sender = co_await repositories().user.getUserById(request.sender);
        const auto image = co_await NotificationIcons::getRoundedLinuxIconData(QUrl(sender.thumb));
        // One check after both waits is enough, since neither the lookup nor the picture call uses
        // a member of this service after waiting.
        if (!self)
            co_return;
        NotificationContent content;
        content.title = t().NOTIFICATIONS().CONNECTION_REQUEST_TITLE();
        content.body = t().NOTIFICATIONS().CONNECTION_REQUEST({.name = ShownText::cut(sender.name)});
        content.urgency = NotificationContent::Urgency::critical;
        content.category = presenceCategory;
        content.image = image;
        content.actionLabel = content.title;
        content.payload = QString::fromUtf8(connectionRequestToJson(request));
        co_await m_client.show(epochSecondsId(), content);
    } catch (...) {
        // The logger is a member, so it may be used only while the service exists.
        if (self) {
            m_logger.error(QStringLiteral("Error displaying connection request: ") + errorText());
            m_logger.handle(std::current_exception());
        }
    }
}

QCoro::Task<> LocalNotificationsService::requestAccepted(AcceptedConnection connection)
{
    QPointer<LocalNotificationsService> self(this);
    try {
        // The receiver of the original request is the one who accepted it, so the notice shows
        // that user's name and picture.
        const UserData accepting = co_await repositories().user.getUserById(connection.request.receiver);
        const auto image = co_await NotificationIcons::getRoundedLinuxIconData(QUrl(accepting.thumb));
        if (!self)
            co_return;
        NotificationContent content;
        content.title = t().NOTIFICATIONS().CONNECTION_ACCEPTED_TITLE();
        content.body = t().NOTIFICATIONS().CONNECTION_ACCEPTED({.name = ShownText::cut(accepting.name)});
        content.urgency = NotificationContent::Urgency::critical;
        content.category = presenceCategory;
        content.image = image;
        content.actionLabel = content.title;
        content.payload = QString::fromUtf8(acceptedConnectionToJson(connection));
        co_await m_client.show(epochSecondsId(), content);
    } catch (...) {
        if (self)
            m_logger.handle(std::current_exception());
    }
}

QCoro::Task<> LocalNotificationsService::displayMatchReady(MatchReady ready)
{
    QPointer<LocalNotificationsService> self(this);
    try {
        RepositoryManager &registry = repositories();
        const MatchData match = co_await registry.match.getMatchById(ready.match);
        // The event names only the match; the picture is reached in two steps, from the match to
        // its game.
        const GameData game = co_await registry.games.getGameById(match.game);
        // A game without a background ends in the catch below: no notification appears, and the
        // reason goes to the debug output.
        if (!game.background)
            throw StateError(QStringLiteral("the game of match %1 has no background image").arg(match.id));
        const auto image =
            co_await NotificationIcons::getLinuxIconData(QUrl(resizeRawgImage(*game.background)));
        if (!self)
            co_return;
        NotificationContent content;
        content.title = t().NOTIFICATIONS().MATCH_READY();
        // The shown name comes from the event itself, while the payload below carries the match
        // from the repository.
        content.body = t().NOTIFICATIONS().MATCH_STARTED({.name = ShownText::cut(ready.title)});
        content.urgency = NotificationContent::Urgency::critical;
        content.category = matchCategory;
        content.image = image;
        content.actionLabel = content.title;
        content.payload = payloadOf(match);
        co_await m_client.show(epochSecondsId(), content);
    } catch (...) {
        DebugOutput::write(liveLog(), errorText());
    }
}

QCoro::Task<> LocalNotificationsService::displayInvitation(Invitation invitation)
{
    QPointer<LocalNotificationsService> self(this);
    try {
        // The work sits in a separate coroutine so that one catch covers its lookups, the picture
        // and the show call.
        co_await showInvitation(invitation);
    } catch (...) {
        if (self) {
            m_logger.error(QStringLiteral("Error displaying invitation: ") + errorText(),
                           std::current_exception());
        }
    }
}

QCoro::Task<> LocalNotificationsService::showInvitation(Invitation invitation)
{
    QPointer<LocalNotificationsService> self(this);
    RepositoryManager &registry = repositories();
    const MatchData match = co_await registry.match.getMatchById(invitation.match);
    const UserData inviting = co_await registry.user.getUserById(invitation.user);
    if (!self)
        co_return;
    m_logger.info(QStringLiteral("invitation: ") +
                  QString::fromUtf8(invitation.toOrderedJson().toJsonText()));
    m_logger.info(QStringLiteral("matchDb: ") + jsonText(match.toJson()));
    m_logger.info(QStringLiteral("userDb: ") + jsonText(inviting.toJson()));

    const PlatformId platform = match.platform;
    NotificationContent content;
    // The title joins four parts: the translated phrase, a space, the invitation's name, and " | "
    // with the platform's display name, which is looked up by the RAWG id and not by the
    // enumerator. Only the invitation's name is cut.
    content.title = t().NOTIFICATIONS().INVITED_TO() + QLatin1Char(' ') + ShownText::cut(invitation.name) +
                    QStringLiteral(" | ") + getPlatformInfo(PlatformCatalogue::rawgId(platform)).displayName;
    content.body = QLatin1Char('@') + ShownText::cut(inviting.username);
    content.category = matchCategory;
    content.actionLabel = content.title;
    content.payload = payloadOf(match);
    // The picture is optional. Only an invitation that has one is raised to critical; without it
    // the urgency keeps its default and there is no further wait before showing.
    if (invitation.img) {
        content.urgency = NotificationContent::Urgency::critical;
        content.image =
            co_await NotificationIcons::getRoundedLinuxIconData(QUrl(resizeRawgImage(*invitation.img)));
        if (!self)
            co_return;
    }
    co_await m_client.show(epochSecondsId(), content);
}
