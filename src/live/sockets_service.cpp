/*
 * Runs the live channel: reads the stored credentials, opens a socket, turns its events into
 * handler calls or bus publications, and passes named commands to registered handlers. run resets
 * the state, opens the socket, attaches the listeners and registers the command handlers, which
 * also flushes the buffered commands. Each connect starts a catch-up from the stored date and then
 * the resend of pending chat messages; a loss stores that date. Because these steps wait in
 * coroutines, a start and a resend compare m_generation with the value they began with and give up
 * when it has changed.
 */
#include "live/sockets_service.h"

#include "api/live_channel_logger.h"
#include "cache/repository_manager.h"
#include "core/configuration.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "core/uncaught_error.h"
#include "live/chat_event_handlers.h"
#include "live/connection_event_handlers.h"
#include "live/live_command_handlers.h"
#include "live/live_payload.h"
#include "live/live_shell_hooks.h"
#include "live/local_notifications_service.h"
#include "live/match_event_handlers.h"
#include "live/notification_event_handlers.h"
#include "live/socket_io_client.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

namespace {

const QString lastSyncDateKey = QStringLiteral("lastSyncDate");

// The moment stored at the last loss, in UTC; none when nothing is stored.
// A value that is no date is removed, so it cannot block later catch-ups.
QCoro::Task<std::optional<Moment>> storedLastSyncDate(SecureStore store)
{
    const std::optional<QString> text = co_await store.read(lastSyncDateKey);
    if (!text || text->isEmpty())
        co_return std::nullopt;
    const std::optional<Moment> moment = Moment::parse(*text);
    if (!moment) {
        liveChannelLogger().warning(
            QStringLiteral("SocketsService: the stored lastSyncDate is no date; removed."));
        co_await store.remove(lastSyncDateKey);
        co_return std::nullopt;
    }
    co_return moment->toUtc();
}

// The caller does not wait for this task, so store and value are taken by value to live in the
// coroutine, and a failed write ends here as a warning.
QCoro::Task<> writeLastSyncDate(SecureStore store, QString value)
{
    try {
        co_await store.write(lastSyncDateKey, value);
    } catch (...) {
        liveChannelLogger().warning(QStringLiteral("SocketsService: lastSyncDate could not be written: ") +
                                    describeError(std::current_exception()));
    }
}

// Must be called from inside a catch block, where std::current_exception is not null. Being a free
// function, it also works after the service was destroyed during a wait.
void logAndReport(const QString &message)
{
    const std::exception_ptr error = std::current_exception();
    liveChannelLogger().error(message + describeError(error), error);
    reportUncaught(error);
}

} // namespace

SocketsService::SocketsService()
    : SocketsService(Dependencies{})
{
}

// The handler objects receive this service while it is still being built. Members declared after
// them, such as m_incoming and the sets of message ids, do not exist yet, so the handlers'
// constructors must not touch those. The batch gets a function instead of a repository, so
// repositories() is asked when the batch calls it.
SocketsService::SocketsService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_store(std::move(dependencies.store))
    , m_repositories(dependencies.repositories)
    , m_notifications(dependencies.notifications)
    , m_connectionTemplate(std::move(dependencies.connectionTemplate))
    , m_acknowledgementLimit(dependencies.acknowledgementLimit)
    , m_shell(dependencies.shell)
    , m_profileUsername(std::move(dependencies.profileUsername))
    , m_selectedMatchId(std::move(dependencies.selectedMatchId))
    , m_currentSession(std::move(dependencies.currentSession))
    , m_chatEvents(std::make_unique<ChatEventHandlers>(*this))
    , m_matchEvents(std::make_unique<MatchEventHandlers>(*this))
    , m_connectionEvents(std::make_unique<ConnectionEventHandlers>(*this))
    , m_notificationEvents(std::make_unique<NotificationEventHandlers>(*this))
    , m_commands(std::make_unique<LiveCommandHandlers>(*this))
    , m_incoming([this]() -> ChatMessageRepository & { return repositories().chatMessage; })
{
}

RepositoryManager &SocketsService::repositories()
{
    return m_repositories ? *m_repositories : RepositoryManager::instance();
}

LocalNotificationsService &SocketsService::notifications()
{
    return m_notifications ? *m_notifications : LocalNotificationsService::instance();
}

// Defined here, where the classes that the header only declares are complete, as std::unique_ptr
// needs to delete them.
SocketsService::~SocketsService() = default;

void SocketsService::start()
{
    QCoro::connect(run(), this, [] {});
}

// Ready means that the command handlers are registered, not that the connection is up: this ends
// without waiting for the server, and connectProcedure does the rest when the socket connects.
QCoro::Task<> SocketsService::run()
{
    Logger &logger = liveChannelLogger();
    if (m_isRunning) {
        logger.warning(QStringLiteral("SocketsService: already running, skipping."));
        co_return;
    }
    m_isRunning = true;
    m_isReady = false;
    dropCommandsOfOtherSessions();
    m_handlers.clear();
    m_resendingIds.clear();
    m_acknowledgedIds.clear();
    m_heldMessages.clear();
    m_pendingSent = false;
    // Suppose this start takes 1, a stop makes it 2 and a new start 3. When the first start wakes
    // from its read it finds 3 instead of 1 and returns without touching state that now belongs to
    // the newer run.
    const quint64 generation = ++m_generation;
    logger.info(QStringLiteral("SocketsService: starting..."));

    QPointer<SocketsService> self(this);
    // A stop (or a newer start) that came during a wait ends this start.
    const auto superseded = [&self, generation] { return !self || self->m_generation != generation; };
    try {
        // A copy in the coroutine, so that a read still under way does not depend on the member of
        // a service that may be destroyed meanwhile.
        const SecureStore store = m_store;
        const std::optional<QString> token = co_await store.read(QStringLiteral("token"));
        if (superseded())
            co_return;
        const std::optional<QString> userId = co_await store.read(QStringLiteral("userId"));
        if (superseded())
            co_return;
        const std::optional<QString> username = co_await store.read(QStringLiteral("username"));
        if (superseded())
            co_return;
        m_userId = userId;
        m_username = username.value_or(QString());

        const QString address = Configuration::instance().value(QStringLiteral("SOCKETS_URL"));
        logger.info(QStringLiteral("SocketsService: connecting to ") + address);
        // The order matters: the listeners attach to the socket that openSocket creates, and
        // setupCommandHandlers comes last because it flushes buffered commands, whose handlers may
        // need that socket.
        openSocket(address, token);
        setupSocketListeners();
        setupCommandHandlers();
        publish(QStringLiteral("service_started"));
    } catch (...) {
        // By now m_isRunning and m_socket may belong to a newer run, so a superseded start must
        // not reset them.
        if (superseded())
            co_return;
        m_isRunning = false;
        // A failed start leaves no connection behind.
        m_socket.reset();
        logger.error(QStringLiteral("SocketsService: failed to start: ") +
                         describeError(std::current_exception()) + QLatin1Char('\n'),
                     std::current_exception());
    }
}

void SocketsService::stop()
{
    // Comes first so that a start or a connect procedure waiting now finds another generation when
    // it wakes.
    ++m_generation;
    if (m_socket) {
        const bool wasConnected = m_socket->isConnected();
        // The loss procedure belongs to connections that break, not to this one.
        QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
        m_socket->disconnectFromServer();
        // Stop may run inside one of the socket's own callbacks.
        m_socket.release()->deleteLater();
        if (wasConnected)
            publish(QStringLiteral("disconnected_socket"));
    }
    m_isRunning = false;
    m_isReady = false;
    m_commandBuffer.clear();
    liveChannelLogger().info(QStringLiteral("SocketsService: stopped."));
}

// Once ready, the handler runs before this returns and its exception reaches the caller. Until
// then the command is kept with the number of the current session, by which the next start decides
// whether it is still wanted.
void SocketsService::invoke(const QString &name, const QVariant &data)
{
    if (m_isReady) {
        dispatch(name, data);
        return;
    }
    liveChannelLogger().info(QStringLiteral("SocketsService: invoke(%1) buffered.").arg(name));
    m_commandBuffer.append({name, data, session()});
}

quint64 SocketsService::session() const
{
    return m_currentSession ? m_currentSession() : 0;
}

// Commands sent during a logout, or in a session that has ended since, belong
// to no one who is signed in now.
void SocketsService::dropCommandsOfOtherSessions()
{
    // A command kept in session 3 is removed by a start in session 4; those that stay keep their
    // order.
    const quint64 current = session();
    m_commandBuffer.removeIf(
        [current](const BufferedCommand &command) { return command.session != current; });
}

std::unique_ptr<LiveEventSubscription> SocketsService::on(const QString &name)
{
    return m_bus.on(name);
}

void SocketsService::publish(const QString &event, const QVariant &data)
{
    m_bus.publish(event, data);
}

void SocketsService::registerHandler(const QString &name, CommandHandler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void SocketsService::dispatch(const QString &name, const QVariant &data)
{
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.cend()) {
        liveChannelLogger().warning(
            QStringLiteral("SocketsService: no handler for command \"%1\".").arg(name));
        return;
    }
    (*handler)(data);
}

void SocketsService::markReady()
{
    // Set before the flush, so a command that a flushed handler invokes is dispatched at once,
    // ahead of those still waiting in the list.
    m_isReady = true;
    if (m_commandBuffer.isEmpty())
        return;
    liveChannelLogger().info(
        QStringLiteral("SocketsService: flushing %1 buffered command(s).").arg(m_commandBuffer.size()));
    // Taken out of the member first: a handler may call stop, which clears m_commandBuffer, and
    // that must not change the list being walked.
    const auto buffered = std::exchange(m_commandBuffer, {});
    for (const BufferedCommand &command : buffered) {
        // One failing command must not cost the rest of the buffer.
        try {
            dispatch(command.name, command.data);
        } catch (...) {
            liveChannelLogger().error(QStringLiteral("SocketsService: buffered command %1 failed: %2")
                                          .arg(command.name, describeError(std::current_exception())),
                                      std::current_exception());
        }
    }
}

void SocketsService::openSocket(const QString &address, const std::optional<QString> &token)
{
    // The template supplies what is not set below, such as the timings. A missing token is sent as
    // a JSON null, so the auth object keeps its key.
    SocketIoClientOptions options = m_connectionTemplate;
    options.url = QUrl(address);
    options.reconnection = true;
    options.autoConnect = true;
    options.auth =
        QJsonObject{{QStringLiteral("token"), token ? QJsonValue(*token) : QJsonValue(QJsonValue::Null)}};
    options.extraHeaders = {{QByteArrayLiteral("fcm_token"), QByteArray()}};
    // The old client is destroyed before the new one is built; the assignment alone would build
    // the new one first and have both alive for a moment.
    m_socket.reset();
    m_socket = std::make_unique<SocketIoClient>(options);
}

QString SocketsService::mentionName() const
{
    if (m_profileUsername) {
        if (const std::optional<QString> loaded = m_profileUsername())
            return *loaded;
    }
    return m_username;
}

bool SocketsService::mentions(const QString &content, const QString &username)
{
    // Without a name the pattern would be a lone at sign and match any "@ ".
    if (username.isEmpty())
        return false;
    // For ann, "hi @ann there" matches, while "@ann!" and "@anna" do not, as white space or the
    // end must follow. Escaping keeps a name like a.b from matching @axb, and the Unicode option
    // extends white space beyond ASCII.
    const QRegularExpression mention(QStringLiteral("(^|\\s)@") + QRegularExpression::escape(username) +
                                         QStringLiteral("(\\s|$)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
    return mention.match(content).hasMatch();
}

bool SocketsService::isOwnUser(const QString &userId) const
{
    return m_userId && *m_userId == userId;
}

// Static and with its arguments by value, so it can finish after the service is gone. The work has
// already begun when it arrives here; an exception from it is kept in the task and thrown again by
// the co_await.
QCoro::Task<> SocketsService::handled(QString event, Failure failure, QCoro::Task<> work)
{
    try {
        co_await std::move(work);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (failure != Failure::reported)
            liveChannelLogger().error(
                QStringLiteral("SocketsService: %1 failed: %2").arg(event, describeError(error)), error);
        if (failure != Failure::logged)
            reportUncaught(error);
    }
}

void SocketsService::listen(const QString &event, Failure failure, Listener listener)
{
    m_socket->on(event, [this, event, failure, listener](const QJsonArray &arguments) {
        const QJsonValue payload =
            arguments.isEmpty() ? QJsonValue(QJsonValue::Undefined) : arguments.first();
        // Each arrival gets its own task and none waits for the one before, so two handlers of the
        // same event can be under way together.
        QCoro::connect(handled(event, failure, listener(payload)), this, [] {});
    });
}

bool SocketsService::isMapOrNone(const QString &event, const QJsonValue &payload)
{
    if (payload.isObject() || payload.isNull() || payload.isUndefined())
        return true;
    reportUncaught(std::make_exception_ptr(
        TypeError(QStringLiteral("%1 carries a %2, not a map").arg(event, StrictJson::typeName(payload)))));
    return false;
}

void SocketsService::relay(const QString &event)
{
    // Goes straight to the bus under the same name, with no task and no Failure setting; a payload
    // that isMapOrNone refuses is reported and not published.
    m_socket->on(event, [this, event](const QJsonArray &arguments) {
        const QJsonValue payload =
            arguments.isEmpty() ? QJsonValue(QJsonValue::Undefined) : arguments.first();
        if (isMapOrNone(event, payload))
            publish(event, variantOf(payload));
    });
}

void SocketsService::setupSocketListeners()
{
    listenToConnection();
    listen(QStringLiteral("chat:message"), Failure::logged, *m_chatEvents,
           &ChatEventHandlers::receiveMessage);
    listen(QStringLiteral("chat:sended_message"), Failure::logged, *m_chatEvents,
           &ChatEventHandlers::confirmSentMessage);
    listen(QStringLiteral("chat:message_recipient_update"), Failure::logged, *m_chatEvents,
           &ChatEventHandlers::updateRecipientStatus);
    listen(QStringLiteral("user:update_availability"), Failure::logged, *m_connectionEvents,
           &ConnectionEventHandlers::publishAvailability);
    listen(QStringLiteral("match:updated"), Failure::loggedAndReported, *m_matchEvents,
           &MatchEventHandlers::storeUpdatedMatch);
    listen(QStringLiteral("match:player_left_match"), Failure::logged, *m_matchEvents,
           &MatchEventHandlers::publishPlayerLeft);
    listen(QStringLiteral("match:new_player_to_match"), Failure::logged, *m_matchEvents,
           &MatchEventHandlers::joinNewPlayer);
    listen(QStringLiteral("match:invitation"), Failure::logged, *m_matchEvents,
           &MatchEventHandlers::notifyInvitation);
    listen(QStringLiteral("match:match_ready"), Failure::loggedAndReported, *m_matchEvents,
           &MatchEventHandlers::startMatch);
    listen(QStringLiteral("match:cancelled"), Failure::reported, *m_matchEvents,
           &MatchEventHandlers::cancelMatch);
    listen(QStringLiteral("match:player_removed"), Failure::loggedAndReported, *m_matchEvents,
           &MatchEventHandlers::removeFromMatch);
    listen(QStringLiteral("user:new_request_connection"), Failure::logged, *m_connectionEvents,
           &ConnectionEventHandlers::receiveConnectionRequest);
    listen(QStringLiteral("user:request_accepted"), Failure::logged, *m_connectionEvents,
           &ConnectionEventHandlers::receiveAcceptedConnection);
    listen(QStringLiteral("user:removed_partner"), Failure::logged, *m_connectionEvents,
           &ConnectionEventHandlers::publishRemovedPartner);
    listen(QStringLiteral("user:connection_rejected"), Failure::logged, *m_connectionEvents,
           &ConnectionEventHandlers::receiveRejectedConnection);
    relay(QStringLiteral("user:connection_canceled"));
    listen(QStringLiteral("user:read_notification"), Failure::logged, *m_notificationEvents,
           &NotificationEventHandlers::readNotifications);
    listen(QStringLiteral("notification:deleted"), Failure::logged, *m_notificationEvents,
           &NotificationEventHandlers::deleteNotification);
    listen(QStringLiteral("notification:standart_notification"), Failure::logged, *m_notificationEvents,
           &NotificationEventHandlers::storeNotification);
    for (const QString &event :
         {QStringLiteral("new_call"), QStringLiteral("call_answered"), QStringLiteral("ice_candidate"),
          QStringLiteral("new_room_call"), QStringLiteral("room_call_answered"),
          QStringLiteral("room_ice_candidate")}) {
        relay(event);
    }
}

void SocketsService::listenToConnection()
{
    SocketIoClient *socket = m_socket.get();
    connect(socket, &SocketIoClient::connected, this, [this] {
        // The generation is read at the moment of connecting. It changes with a stop or a start
        // and not with a reconnection, so each connection of one run carries the same number.
        QCoro::connect(handled(QStringLiteral("connect"), Failure::reported, connectProcedure(m_generation)),
                       this, [] {});
    });
    connect(socket, &SocketIoClient::disconnected, this, [this] { onConnectionLost(); });
}

// Publishes the connection, catches up on what the loss made the client miss,
// then sends again every message that is still pending. The catch-up never
// keeps the resend from running.
QCoro::Task<> SocketsService::connectProcedure(quint64 generation)
{
    QPointer<SocketsService> self(this);
    liveChannelLogger().debug(QStringLiteral("SocketsService: connected (id=%1)").arg(m_socket->id()));
    publish(QStringLiteral("connected_socket"));
    co_await catchUp();
    if (self && m_generation == generation)
        co_await resendPending(generation);
}

QCoro::Task<> SocketsService::catchUp()
{
    QPointer<SocketsService> self(this);
    // Stays empty when nothing is stored or the read fails, and then there is no catch-up. The
    // date gates both repositories, but only the match one receives it. Reading does not remove
    // it, so a start after a stop, which stores no date, uses that of the last loss again.
    std::optional<Moment> since;
    try {
        since = co_await storedLastSyncDate(m_store);
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: lastSyncDate could not be read: "));
    }
    if (!self || !since)
        co_return;
    RepositoryManager &registry = repositories();
    try {
        co_await registry.chatMessage.syncFromDate();
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: the chat catch-up failed: "));
    }
    if (!self)
        co_return;
    try {
        co_await registry.match.syncFromDate(*since);
    } catch (...) {
        logAndReport(QStringLiteral("SocketsService: the match catch-up failed: "));
    }
}

// Oldest first: the service dates each message as it arrives. Then the
// messages typed meanwhile, which are newer still.
QCoro::Task<> SocketsService::resendPending(quint64 generation)
{
    QPointer<SocketsService> self(this);
    QList<ChatMessageData> pending;
    try {
        pending = co_await repositories().chatMessage.getAllSentMessages();
    } catch (...) {
        // What is typed from now on still goes out.
        if (self)
            logAndReport(QStringLiteral("SocketsService: the pending messages could not be read: "));
    }
    if (!self || m_generation != generation || !m_socket)
        co_return;
    liveChannelLogger().debug(
        QStringLiteral("SocketsService: %1 pending message(s) to resend.").arg(pending.size()));
    for (const ChatMessageData &row : pending) {
        // A message sent while offline has just left from the client's queue
        // and waits for its acknowledgement, or the service has acknowledged
        // it on this connection and its confirmation is on its way: sending
        // it again would double it.
        if (m_resendingIds.contains(row.id) || m_sendingIds.contains(row.id) ||
            m_acknowledgedIds.contains(row.id))
            continue;
        m_resendingIds.insert(row.id);
        const QJsonObject message{{QStringLiteral("id"), row.id},
                                  {QStringLiteral("conversation"), row.conversation},
                                  {QStringLiteral("content"), row.content},
                                  {QStringLiteral("type"), int(row.type)}};
        // Copied for the callback, since row belongs to a list that may be gone by the time the
        // acknowledgement comes.
        const QString id = row.id;
        m_socket->emitEvent(QStringLiteral("chat:message"), {message},
                            [self, generation, id](const QJsonArray &) {
                                if (self && self->m_generation == generation) {
                                    // The id moves from one set to the other, so a resend on the
                                    // same connection still skips it. The generation test above
                                    // keeps a late acknowledgement of an ended run from changing
                                    // the sets of the new one.
                                    self->m_resendingIds.remove(id);
                                    self->m_acknowledgedIds.insert(id);
                                }
                            });
    }
    // A held message may also be among the rows just sent. With rows A and B and held messages B
    // and C, the loop above sends A and B, and here B is skipped by its id and C goes out.
    for (const auto &[id, message] : std::exchange(m_heldMessages, {})) {
        if (!m_resendingIds.contains(id) && !m_sendingIds.contains(id) && !m_acknowledgedIds.contains(id))
            emitTyped(id, message);
    }
    // From here sendTyped emits directly. Should the connection be down again, the flag is false
    // and typed messages are held for the next resend.
    m_pendingSent = m_socket->isConnected();
}

void SocketsService::sendTyped(const QString &id, const QJsonValue &message)
{
    if (!m_pendingSent || !m_socket->isConnected()) {
        m_heldMessages.append({id, message});
        return;
    }
    emitTyped(id, message);
}

void SocketsService::emitTyped(const QString &id, const QJsonValue &message)
{
    QPointer<SocketsService> self(this);
    // Marked before the emit, so that a resend skips the message although its row is still
    // pending.
    m_sendingIds.insert(id);
    m_socket->emitEvent(QStringLiteral("chat:message"), {message}, [self, id](const QJsonArray &) {
        if (!self)
            return;
        self->m_sendingIds.remove(id);
        self->m_acknowledgedIds.insert(id);
    });
}

void SocketsService::onConnectionLost()
{
    // The client drops the acknowledgements of what it sent on the lost
    // connection, so those messages are no longer in flight: the resend at
    // the next connection takes them.
    m_sendingIds.clear();
    // An acknowledged message that was not confirmed is still a pending row; with its id forgotten
    // here, the next resend sends it again.
    m_acknowledgedIds.clear();
    m_pendingSent = false;
    publish(QStringLiteral("disconnected_socket"));
    // The time is taken now, not when the write is done, and it is what catchUp reads at the next
    // connection.
    QCoro::connect(writeLastSyncDate(m_store, Moment::now().toUtc().toIsoString()), this, [] {});
}

void SocketsService::setupCommandHandlers()
{
    m_sendingIds.clear();
    // Registration has to precede markReady, whose flush logs and drops commands that have no
    // handler.
    m_commands->registerAll();
    markReady();
}

bool SocketsService::isSeen(const QString &conversation) const
{
    // Without a shell the window counts as in view.
    return conversation == m_currentRoom && (!m_shell || m_shell->windowInView());
}

void SocketsService::windowCameIntoView()
{
    if (!m_currentRoom.isEmpty())
        closeRoomNotifications(m_currentRoom);
}

void SocketsService::closeRoomNotifications(const QString &room)
{
    QCoro::connect(notifications().deleteRoomMessages(room), this, [] {});
}
