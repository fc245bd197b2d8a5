'use strict';
// Who takes part in a conversation: a direct chat's id is its friendship's id,
// a match chat's id is its match's id, where the owner and the joined players talk.

function conversationsOf(store, userId) {
  const ids = new Set();
  for (const f of store.friendships) if (f.user1 === userId || f.user2 === userId) ids.add(f._id);
  for (const m of store.matches) if (m.user === userId || m.joined.includes(userId)) ids.add(m._id);
  return ids;
}

function participantsOf(store, conversation) {
  const friendship = store.friendships.find((f) => f._id === conversation);
  if (friendship) return [friendship.user1, friendship.user2];
  const match = store.matches.find((m) => m._id === conversation);
  return match ? [...new Set([match.user, ...match.joined])] : [];
}

module.exports = { conversationsOf, participantsOf };
