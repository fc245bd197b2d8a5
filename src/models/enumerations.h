/*
 * Declares the shared enumerations and registers them with Qt's meta-object system, so that the
 * EnumInfo templates can count, name and look up their values without a table per type. Untrusted
 * numbers enter through atPosition or atPositionOrFirst, and values leave through position. This
 * works because the enumerators have no explicit values: they run from 0 without gaps, so a value,
 * its position and its key index are the same number.
 */
#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

#include <optional>

// The closed enumerations shared by records, cache and screens. Each travels
// and is stored as its zero-based position in the declared order below, so
// the orders are part of the wire and storage formats: append only.
namespace Enums {
// Gives the namespace a meta-object. A new enumeration also needs its own Q_ENUM_NS line, or the
// EnumInfo calls that use QMetaEnum::fromType will not compile for it.
Q_NAMESPACE

enum class AttachmentType { video, image, audio, document, poll };
Q_ENUM_NS(AttachmentType)
enum class BlocStatus { initial, success, failure };
Q_ENUM_NS(BlocStatus)
enum class ChatMessageStatus { sent, delivered, read, deleted };
Q_ENUM_NS(ChatMessageStatus)
enum class ChatMessageType { user, group, match };
Q_ENUM_NS(ChatMessageType)
enum class ConnectionStatus { none, requestSent, requestReceived, partner, blocked };
Q_ENUM_NS(ConnectionStatus)
enum class FriendshipStatus { alive, broke };
Q_ENUM_NS(FriendshipStatus)
enum class MatchStatus { waiting, running, finished, cancelled };
Q_ENUM_NS(MatchStatus)
enum class NotificationConfigurationStatus { enabled, mute, mentions };
Q_ENUM_NS(NotificationConfigurationStatus)
enum class NotificationConfigurationType { chatMessage, userChat, userInvitations };
Q_ENUM_NS(NotificationConfigurationType)
enum class NotificationType { system, request, matchInvitation };
Q_ENUM_NS(NotificationType)
enum class PlatformId {
    // Positions run from pc at 0 to xboxSeries at 16. They are not the games-database ids that
    // game records carry for platforms.
    pc,
    mobile,
    playstation2,
    playstation3,
    playstation4,
    playstation5,
    psVita,
    psp,
    ds,
    threeDs,
    wii,
    wiiU,
    switch1,
    xboxOld,
    xbox360,
    xboxOne,
    xboxSeries
};
Q_ENUM_NS(PlatformId)
enum class ReportType { spam, childAbuse };
Q_ENUM_NS(ReportType)
enum class SortType { desc };
Q_ENUM_NS(SortType)
enum class SubscriptionStatus { free, trial, active, expired };
Q_ENUM_NS(SubscriptionStatus)
enum class UserAvailability { everyone, partners, no };
Q_ENUM_NS(UserAvailability)
enum class LiveKitStatus { initial, disconnected, connecting, connected, error };
Q_ENUM_NS(LiveKitStatus)
enum class ConnectionRequestStatus { pending, accepted, rejected };
Q_ENUM_NS(ConnectionRequestStatus)
enum class PlatformGamesStatus { initial, success, failure };
Q_ENUM_NS(PlatformGamesStatus)
enum class BugReportType { appBug, other };
Q_ENUM_NS(BugReportType)
enum class ReportStatus { open, unredReview, rejected, closed };
Q_ENUM_NS(ReportStatus)
enum class MatchesFilterType { all, created, joined };
Q_ENUM_NS(MatchesFilterType)
enum class MatchesSortBy { date };
Q_ENUM_NS(MatchesSortBy)
enum class LanConnectionState {
    // Positions run from disconnected at 0 to error at 9; a state inserted in between would shift
    // the later ones.
    disconnected,
    initializing,
    extractingBinary,
    startingDaemon,
    authenticating,
    waitingForNetwork,
    connecting,
    connected,
    disconnecting,
    error
};
Q_ENUM_NS(LanConnectionState)

} // namespace Enums

using Enums::AttachmentType;
using Enums::BlocStatus;
using Enums::BugReportType;
using Enums::ChatMessageStatus;
using Enums::ChatMessageType;
using Enums::ConnectionRequestStatus;
using Enums::ConnectionStatus;
using Enums::FriendshipStatus;
using Enums::LanConnectionState;
using Enums::LiveKitStatus;
using Enums::MatchesFilterType;
using Enums::MatchesSortBy;
using Enums::MatchStatus;
using Enums::NotificationConfigurationStatus;
using Enums::NotificationConfigurationType;
using Enums::NotificationType;
using Enums::PlatformGamesStatus;
using Enums::PlatformId;
using Enums::ReportStatus;
using Enums::ReportType;
using Enums::SortType;
using Enums::SubscriptionStatus;
using Enums::UserAvailability;

// Position, name and lookup of any of the enumerations above.
namespace EnumInfo {

template <typename E> int count()
{
    // Counts declared keys, which equals the highest position plus one only while no enumerator
    // has an explicit value or an alias.
    return QMetaEnum::fromType<E>().keyCount();
}

template <typename E> int position(E value)
{
    // Does no range check; the value must be a declared one for the result to be readable by
    // atPosition.
    return static_cast<int>(value);
}

template <typename E> std::optional<E> atPosition(qint64 position)
{
    // The check must precede the cast, since a cast alone would accept a number with no
    // enumerator. MatchStatus has four keys, so 3 gives cancelled and 4 gives nothing.
    if (position < 0 || position >= count<E>())
        return std::nullopt;
    return static_cast<E>(position);
}

// The value at a position, or the first value for a position outside the order.
template <typename E> E atPositionOrFirst(qint64 position)
{
    // A MatchStatus position of 7 gives waiting, the same as 0, so callers that must tell them
    // apart need atPosition.
    return atPosition<E>(position).value_or(static_cast<E>(0));
}

template <typename E> QString name(E value)
{
    // valueToKey returns null for an undeclared value, which becomes an empty text here. The
    // result is the identifier as spelled, so renaming an enumerator changes it.
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

template <typename E> std::optional<E> byName(const QString &name)
{
    bool ok = false;
    // The match is case-sensitive. The temporary Latin-1 bytes live until the end of this
    // statement, long enough for the lookup.
    const int value = QMetaEnum::fromType<E>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<E>(value);
}

// "MatchStatus.waiting": the text form used by debug output and logs.
template <typename E> QString text(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().enumName()) + QLatin1Char('.') + name(value);
}

} // namespace EnumInfo
