'use strict';
const { HttpError } = require('../lib/http_error');
const { requireDate, requireString } = require('../lib/validate');
const { involves } = require('./friendship');

const PAGE = 50;
const CHATS_PAGE = 20;

function byDateDesc(a, b) {
  return Date.parse(b.date) - Date.parse(a.date);
}

// The conversations a user may read: friendships and matches they play in.
function conversationsOf(store, user) {
  const ids = new Set(store.friendships.filter((f) => involves(f, user)).map((f) => f._id));
  for (const m of store.matches) if (m.user === user._id || m.joined.includes(user._id)) ids.add(m._id);
  return ids;
}

function olderPage(messages, cursor) {
  let list = [...messages].sort(byDateDesc);
  if (cursor) {
    const at = list.findIndex((m) => m.id === cursor);
    list = at < 0 ? [] : list.slice(at + 1);
  }
  return list.slice(0, PAGE);
}

function register(router) {
  router.add('GET', '/messages/sync-from', (ctx) => {
    const user = ctx.user();
    const since = requireDate(ctx.query.get('date'), 'INVALID_DATE').getTime();
    const allowed = conversationsOf(ctx.store, user);
    const list = ctx.store.messages.filter(
      (m) => allowed.has(m.conversation) && Math.max(Date.parse(m.date), Date.parse(m.updatedAt || m.date)) > since,
    );
    return { body: list };
  });

  router.add('GET', '/messages/users', (ctx) => {
    const user = ctx.user();
    const skip = ctx.intQuery('skip', 0);
    const chats = [];
    for (const f of ctx.store.friendships.filter((x) => involves(x, user))) {
      const messages = ctx.store.messages.filter((m) => m.conversation === f._id).sort(byDateDesc);
      if (messages.length === 0) continue;
      const unreadCount = messages.filter((m) => m.creator !== user._id && m.status < 2).length;
      chats.push({ _id: f._id, unreadCount, message: messages[0] });
    }
    chats.sort((a, b) => byDateDesc(a.message, b.message));
    return { body: chats.slice(skip, skip + CHATS_PAGE) };
  });

  router.add('GET', '/messages/match', (ctx) => {
    const user = ctx.user();
    const matchId = ctx.query.get('match');
    const match = ctx.store.matches.find((m) => m._id === matchId);
    if (!match) throw new HttpError(404, 'MATCH_NOT_FOUND');
    if (!conversationsOf(ctx.store, user).has(matchId)) throw new HttpError(403, 'NOT_A_PLAYER');
    return { body: olderPage(ctx.store.messages.filter((m) => m.conversation === matchId), ctx.query.get('cursor')) };
  });

  router.add('POST', '/messages/chat', (ctx) => {
    const user = ctx.user();
    const body = ctx.object();
    const conversation = requireString(body, 'conversation');
    if (!conversationsOf(ctx.store, user).has(conversation)) throw new HttpError(403, 'NOT_IN_CONVERSATION');
    return { body: olderPage(ctx.store.messages.filter((m) => m.conversation === conversation), body.cursor) };
  });
}

module.exports = { register };
