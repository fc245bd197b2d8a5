/*
 * Holds one user's map and keeps the connection status a button shows for that user. setUser()
 * reads the status out of the map; afterwards apply() passes live events through statusAfter(),
 * and setStatus() signals only a real change. The commands send the shown user's id through
 * liveCommands() and leave m_status as it is.
 */
#include "ui/connections/connection_face.h"

#include "core/uncaught_error.h"
#include "models/connection.h"
#include "models/user.h"
#include "shell/router.h"
#include "shell/service_locator.h"
#include "ui/connections/invoke_live_command.h"

#include <QJSValue>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

const QString newRequestEvent = u"user:new_request_connection"_s;
const QString acceptedEvent = u"user:request_accepted"_s;
const QString rejectedEvent = u"user:connection_rejected"_s;
const QString canceledEvent = u"user:connection_canceled"_s;

bool names(const ConnectionRequest &request, const QString &userId)
{
    return request.receiver == userId || request.sender == userId;
}

ConnectionStatus statusAt(const QVariant &position)
{
    // A missing or non-numeric value, a negative one or one past blocked becomes none, so the cast
    // below gets only positions within the range.
    bool isNumber = false;
    const int value = position.toInt(&isNumber);
    if (!isNumber || value < 0 || value > static_cast<int>(ConnectionStatus::blocked))
        return ConnectionStatus::none;
    return static_cast<ConnectionStatus>(value);
}

} // namespace

// Must stay below the four event names: globals in one source file are initialised in order of
// definition, and this list copies them.
const QStringList ConnectionFace::followedEvents = {newRequestEvent, acceptedEvent, rejectedEvent,
                                                    canceledEvent};

ConnectionFace::ConnectionFace(QObject *parent)
    : QObject(parent)
{
}

std::optional<ConnectionStatus> ConnectionFace::statusAfter(const QString &event, const QVariant &payload,
                                                            const QString &shownUserId)
{
    // A map that went through QML arrives wrapped as a script value.
    const QJsonValue json = QJsonValue::fromVariant(payload.metaType() == QMetaType::fromType<QJSValue>()
                                                        ? payload.value<QJSValue>().toVariant()
                                                        : payload);
    if (event == newRequestEvent) {
        const ConnectionRequest request = ConnectionRequest::fromJson(json);
        // The status is seen from the signed-in user: if the shown user receives the request, the
        // signed-in one sent it. For shown user "b", a request from "a" to "b" gives requestSent,
        // and one from "b" to "a" gives requestReceived.
        if (request.receiver == shownUserId)
            return ConnectionStatus::requestSent;
        if (request.sender == shownUserId)
            return ConnectionStatus::requestReceived;
        return std::nullopt;
    }
    // Here the request sits inside the accepted connection's record, and either party may be the
    // shown user.
    if (event == acceptedEvent) {
        if (names(AcceptedConnection::fromJson(json).request, shownUserId))
            return ConnectionStatus::partner;
        return std::nullopt;
    }
    if (event == rejectedEvent || event == canceledEvent) {
        if (names(ConnectionRequest::fromJson(json), shownUserId))
            return ConnectionStatus::none;
        return std::nullopt;
    }
    return std::nullopt;
}

void ConnectionFace::setUser(const QVariantMap &user)
{
    m_user = user;
    // userChanged goes out before the status is updated, so a directly connected handler still
    // reads the previous status.
    emit userChanged();
    setStatus(statusAt(user.value(u"connection"_s)));
}

QString ConnectionFace::userId() const
{
    return m_user.value(u"_id"_s).toString();
}

QString ConnectionFace::name() const
{
    return m_user.value(u"name"_s).toString();
}

QString ConnectionFace::username() const
{
    return m_user.value(u"username"_s).toString();
}

QString ConnectionFace::thumb() const
{
    return m_user.value(u"thumb"_s).toString();
}

void ConnectionFace::apply(const QString &event, const QVariant &payload)
{
    try {
        if (const std::optional<ConnectionStatus> next = statusAfter(event, payload, userId()))
            setStatus(*next);
    } catch (...) {
        // A failure in the accepted event goes to this object's own logger, one in another event
        // to the uncaught error report. The status stays either way, since a throw in
        // statusAfter() skips setStatus().
        if (event != acceptedEvent) {
            reportUncaught(std::current_exception());
            return;
        }
        m_logger.error(u"error here 2 "_s + describeError(std::current_exception()));
        m_logger.handle(std::current_exception());
    }
}

void ConnectionFace::requestConnection() const
{
    liveCommands().requestConnection(userId());
}

void ConnectionFace::cancelRequest() const
{
    liveCommands().cancelConnection(userId());
}

void ConnectionFace::acceptRequest() const
{
    liveCommands().acceptConnection(userId());
}

void ConnectionFace::rejectRequest() const
{
    liveCommands().rejectConnection(userId());
}

void ConnectionFace::openChat() const
{
    // The chat page reads its user from the route's extra as a ChatUser, as the
    // friends grid hands it; a plain map would reach the page as a script value.
    const ChatUser chatUser{userId(), name(), thumb(), username()};
    ServiceLocator::instance().get<Router>().pushNamed(u"user-chat"_s, {}, {}, QVariant::fromValue(chatUser));
}

void ConnectionFace::setStatus(ConnectionStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}
