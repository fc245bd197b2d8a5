/*
 * Writes a made-up chat history into the cache database and counts messages in it by their opening
 * text. For each conversation the peer's rows go in first when asked for, then the messages in
 * batches, and the notifications come last. Each write is awaited before the next begins, and the
 * dates are counted back from one moment taken at the start.
 */
#include "cache_seed.h"

#include "cache/app_database.h"
#include "peers/task_wait.h"

#include <QElapsedTimer>

namespace {

// Caps how many messages are held in memory before they are written.
constexpr int batchSize = 5000;

// Mostly short lines, with a longer one now and then, as people write.
QString contentOf(int number)
{
    // Numbers 9, 18, 27 and so on get the long text, one message in nine.
    if (number % 9 == 0)
        return QStringLiteral(
                   "Message %1: are we still on for tonight? I can host the lobby, bring the new maps "
                   "and we try the ranked mode after two warm-up rounds.")
            .arg(number);
    return QStringLiteral("Message %1").arg(number);
}

void writePeer(AppDatabase &database, const SeedConversation &conversation, const Moment &now)
{
    // The end of the id keeps the names of peers apart: an id ending in 00002a gives "Player
    // 00002a".
    const QString tag = conversation.peerUserId.right(6);
    await(database.upsert(database.user(),
                          UserCompanion::insert(conversation.peerUserId, QStringLiteral("Player ") + tag,
                                                QStringLiteral("player-") + tag, QString(), QString(),
                                                SubscriptionStatus::free, now)));
    await(database.upsert(database.friendship(),
                          FriendshipCompanion::insert(conversation.friendshipId, conversation.peerUserId,
                                                      FriendshipStatus::alive, now.addSeconds(-86400 * 400),
                                                      now)));
}

void writeMessages(AppDatabase &database, const QString &signedInUserId, const SeedConversation &conversation,
                   const Moment &newest)
{
    QList<ChatMessageCompanion> batch;
    for (int number = 1; number <= conversation.messages; ++number) {
        // Integer division makes the runs: numbers 1 to 4 give 0 (the signed-in user), 5 to 9 give
        // 1 (the peer), 10 to 14 give 2 (the signed-in user again). The first run is therefore one
        // short.
        const QString creator = (number / 5) % 2 ? conversation.peerUserId : signedInUserId;
        // The id is built from the friendship and the number, so seeding the same conversation
        // again yields the same ids. With three messages, number 1 is dated 120 seconds before
        // `newest` and number 3 exactly at it.
        batch << ChatMessageCompanion::insert(
            QStringLiteral("%1-m%2").arg(conversation.friendshipId).arg(number), ChatMessageStatus::read,
            number == conversation.messages && !conversation.newestContent.isEmpty()
                ? conversation.newestContent
                : contentOf(number),
            conversation.friendshipId, creator,
            newest.addSeconds(-60 * qint64(conversation.messages - number)), ChatMessageType::user);
        // Writes when the batch is full or the last message is in it: 12000 messages go out as
        // 5000, 5000 and 2000.
        if (batch.size() == batchSize || number == conversation.messages) {
            await(database.upsertAll(database.chatMessage(), batch));
            batch.clear();
        }
    }
}

void writeNotifications(AppDatabase &database, int notifications, const Moment &now)
{
    QList<NotificationCompanion> batch;
    for (int number = 0; number < notifications; ++number)
        batch << NotificationCompanion::insert(
            QStringLiteral("seeded-notification-%1").arg(number), NotificationType::system,
            QStringLiteral("Season update %1 is out").arg(number), QStringLiteral("/home-user"), true,
            now.addSeconds(-3600 * number));
    if (!batch.isEmpty())
        await(database.upsertAll(database.notification(), batch));
}

} // namespace

double CacheSeed::write(const QString &signedInUserId, const QList<SeedConversation> &conversations,
                        int notifications)
{
    // Started before the database is opened, so the answer includes the opening.
    QElapsedTimer timer;
    timer.start();
    AppDatabase &database = AppDatabase::instance();
    await(database.connection()->ready());
    const Moment now = Moment::now();
    for (const SeedConversation &conversation : conversations) {
        if (conversation.cachePeer)
            writePeer(database, conversation, now);
        writeMessages(database, signedInUserId, conversation, now.addSeconds(-3600));
    }
    writeNotifications(database, notifications, now);
    return timer.elapsed() / 1000.0;
}

std::pair<qint64, qint64> CacheSeed::messagesStartingWith(const QString &prefix)
{
    // Comparing with substr takes % and _ in the prefix literally, which LIKE would not. Without
    // GROUP BY the query gives one row even when nothing matches, so reading row 0 below is sound.
    // A total above the distinct count would mean repeated ids.
    const SqlStatement count{QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT \"id\") FROM \"chat_message\" "
                                            "WHERE substr(\"content\", 1, ?) = ?"),
                             {prefix.size(), prefix}};
    const QueryResult result = await(AppDatabase::instance().connection()->select(count));
    return {result.values(0).at(0).toLongLong(), result.values(0).at(1).toLongLong()};
}
