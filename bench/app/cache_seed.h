#pragma once

#include <QList>
#include <QString>

#include <utility>

// One direct conversation of the signed-in user to write into the cache.
struct SeedConversation {
    QString friendshipId;
    QString peerUserId;
    int messages = 0;
    // Writes the friendship and the peer's user as fresh rows too, for a peer
    // the stand-in does not know (the client then never asks for them).
    bool cachePeer = false;
    // The newest message's text, when it is not one of the usual short lines.
    QString newestContent;
};

// Fills this process's cache file through the cache's own tables, as the
// client would have stored a long history: each conversation's messages in
// runs of five per sender, one a minute, the newest an hour ago; and
// `notifications` read system notifications, one an hour.
namespace CacheSeed {

// Answers the seconds it took.
double write(const QString &signedInUserId, const QList<SeedConversation> &conversations, int notifications);
// How many cached messages begin with `prefix`, and how many distinct ids they have.
std::pair<qint64, qint64> messagesStartingWith(const QString &prefix);

} // namespace CacheSeed
