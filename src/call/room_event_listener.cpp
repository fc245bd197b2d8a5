/*
 * Turns the named events of a RoomClient into log lines and into two callbacks, update and ended.
 * The constructor connects roomEvent to onEvent(), which sorts each event by name into one branch;
 * only onDisconnected() can call ended. A name that matches no branch is ignored without a log
 * line. The callbacks are called without a check, so both must be set, and the logger must outlive
 * the connection.
 */
#include "call/room_event_listener.h"

#include "call/room_client.h"
#include "core/logger.h"

#include <QJsonDocument>
#include <QSet>

namespace {

// Going through QVariant also turns numbers into text, where QJsonValue::toString() would give an
// empty string: 3 becomes "3". An absent key gives an empty string.
QString text(const QJsonObject &details, const char *key)
{
    return details.value(QLatin1String(key)).toVariant().toString();
}

QString described(const QJsonObject &details)
{
    return QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

// The client's family of participant events; each one changes a tile.
const QSet<QString> &participantEvents()
{
    static const QSet<QString> names{
        QStringLiteral("trackMuted"),
        QStringLiteral("trackUnmuted"),
        QStringLiteral("isSpeakingChanged"),
        QStringLiteral("activeSpeakersChanged"),
        QStringLiteral("connectionQualityChanged"),
        QStringLiteral("trackStreamStateChanged"),
        QStringLiteral("trackSubscriptionPermissionChanged"),
        QStringLiteral("trackSubscriptionStatusChanged"),
        QStringLiteral("participantAttributesChanged"),
    };
    return names;
}

// Events that only ask for an update.
const QSet<QString> &updateEvents()
{
    // These names reach update() without a log line, unlike the participant events above.
    static const QSet<QString> names{
        QStringLiteral("localTrackPublished"),
        QStringLiteral("localTrackUnpublished"),
        QStringLiteral("trackPublished"),
        QStringLiteral("trackUnpublished"),
        QStringLiteral("trackSubscribed"),
        QStringLiteral("trackUnsubscribed"),
        QStringLiteral("participantPermissionsChanged"),
    };
    return names;
}

} // namespace

RoomEventListener::RoomEventListener(RoomClient &room, Logger &logger, Reactions reactions)
    : m_logger(logger)
    , m_reactions(std::move(reactions))
{
    // The room is the context object, so the connection ends with the room. The lambda holds this,
    // so the listener has to disconnect when it goes first.
    m_connection =
        QObject::connect(&room, &RoomClient::roomEvent, &room,
                         [this](const QString &name, const QJsonObject &details) { onEvent(name, details); });
}

RoomEventListener::~RoomEventListener()
{
    dispose();
}

void RoomEventListener::dispose()
{
    // Disconnecting a second time does nothing, so dispose() may be called before the destructor
    // calls it again.
    QObject::disconnect(m_connection);
}

void RoomEventListener::onEvent(const QString &name, const QJsonObject &details)
{
    if (name == QLatin1String("disconnected")) {
        onDisconnected(details);
    } else if (participantEvents().contains(name)) {
        m_logger.info(QStringLiteral("Participant event: ") + name + QLatin1Char(' ') + described(details));
        m_reactions.update();
    } else if (name == QLatin1String("participantConnected")) {
        m_logger.info(QStringLiteral("Participant connected: ") + text(details, "identity"));
        m_reactions.update();
    } else if (name == QLatin1String("participantDisconnected")) {
        m_logger.info(QStringLiteral("Participant disconnected: ") + text(details, "identity"));
        m_reactions.update();
    } else if (name == QLatin1String("recordingStatusChanged")) {
        m_logger.info(QStringLiteral("Room recording status changed: ") + described(details));
        m_reactions.update();
    } else if (name == QLatin1String("reconnecting")) {
        // Attempt 2 of 10 with a delay of 300 logs "Attempting to reconnect 2/10, (300ms delay
        // until next attempt)".
        m_logger.debug(
            QStringLiteral("Attempting to reconnect %1/%2, (%3ms delay until next attempt)")
                .arg(text(details, "attempt"), text(details, "maxAttempts"), text(details, "delayMs")));
    } else if (name == QLatin1String("localTrackSubscribed")) {
        m_logger.info(QStringLiteral("Local track subscribed: ") + text(details, "trackSid"));
    } else if (updateEvents().contains(name)) {
        m_reactions.update();
    } else if (name == QLatin1String("participantEncryptionStatusChanged")) {
        m_logger.debug(QStringLiteral("e2ee state: ") + described(details));
    } else if (name == QLatin1String("participantNameChanged")) {
        // One arg() call fills both places in a single pass, so a "%2" inside the identity is not
        // taken for a place to fill.
        m_logger.debug(QStringLiteral("Participant name updated: %1, name => %2")
                           .arg(text(details, "identity"), text(details, "name")));
        m_reactions.update();
    } else if (name == QLatin1String("participantMetadataChanged")) {
        // Only logged: unlike a new name, new metadata asks for no update.
        m_logger.debug(QStringLiteral("Participant metadata updated: %1, metadata => %2")
                           .arg(text(details, "identity"), text(details, "metadata")));
    } else if (name == QLatin1String("roomMetadataChanged")) {
        m_logger.debug(QStringLiteral("Room metadata changed: ") + text(details, "metadata"));
    } else if (name == QLatin1String("audioPlaybackChanged") &&
               !details.value(QLatin1String("canPlayback")).toBool(true)) {
        // A missing "canPlayback" counts as true, so empty details log nothing and only an
        // explicit false gets here.
        m_logger.debug(QStringLiteral("Audio playback failed for iOS Safari .........."));
    }
}

// A report without a reason gives an empty text, which differs from "clientInitiated", so ended is
// called for it as well.
void RoomEventListener::onDisconnected(const QJsonObject &details)
{
    m_logger.debug(QStringLiteral("Room disconnected: reason => ") + text(details, "reason"));
    // Our own leave reports the reason "clientInitiated"; the holder already
    // handles that one.
    if (text(details, "reason") != QLatin1String("clientInitiated"))
        m_reactions.ended();
}
