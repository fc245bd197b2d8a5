#pragma once

#include "cache/records/chat_message_companion.h"
#include "cache/records/chat_message_table.h"
#include "cache/sql/select_query.h"
#include "models/chat.h"

#include <QList>

// The rows a burst of service messages becomes when it is stored.
QList<ChatMessageCompanion> companionsOf(const QList<ChatMessage> &messages);
// Orders the query's messages newest first: by full date, then tie rank, then row id.
SelectQuery &newestFirst(SelectQuery &query, const ChatMessageTable &messages);
