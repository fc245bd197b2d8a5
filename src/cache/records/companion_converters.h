#pragma once

#include "cache/records/chat_message_companion.h"
#include "cache/records/game_companion.h"
#include "cache/records/notification_companion.h"
#include "cache/records/user_companion.h"
#include "cache/records/user_data.h"
#include "core/moment.h"
#include "models/chat.h"
#include "models/game.h"
#include "models/notification.h"
#include "models/user.h"

// Service records turned into the cache's partial-update records and rows.
// Records stay free of the cache; the conversions live here.

// Every column of the game, its stamp set to `now`; the background is present
// also when the game has none, so an update clears it.
GameCompanion toCompanion(const Game &game, const Moment &now);

// Every column but `parentMessage` and `pending` (`updatedAt` present also when
// none): a new row is not pending, and an existing row keeps its pending flag.
ChatMessageCompanion toCompanion(const ChatMessage &message);

// Every column but `createdAt` (`thumb` and `sender` present also when none):
// the database sets the creation time once, at the first insert. The
// recipient has no column and is dropped.
NotificationCompanion toCompanion(const NotificationModel &notification);

// Every column of the user row, stamped with `now`.
UserCompanion toCompanion(const SimpleUser &user, const Moment &now);

// The user row of a service user, refreshed at `time`; touches no database.
UserData toUserData(const SimpleUser &user, const Moment &time);
