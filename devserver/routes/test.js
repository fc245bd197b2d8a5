'use strict';
const { Router } = require('../lib/router');
const { createStore, newId } = require('../lib/store');
const { HttpError } = require('../lib/http_error');
const { registerLiveRoutes } = require('./live_test');

// Test-only routes, served only with --test-routes:
//   GET /__test/requests      what the stand-in received (method, raw path, raw query, headers, body, multipart)
//   DELETE /__test/requests   forgets them
//   POST /__test/faults       {method, path, status, body | rawBody, contentType, silent, delayMs, dripMs, times}
//   DELETE /__test/faults     removes every planned fault
//   POST /__test/reset        reseeds the data, forgets requests and faults, drops live sockets
//   GET /__test/data          ids of the seeded records
//   GET /__test/reset-token   the newest password-reset token handed out
//   POST /__test/messages     {messages: [{conversation, creator, content, date, status, type}]} stores a history
//   POST /__test/notifications {notifications: [{user, title, date, type, read}]} stores notifications
//   POST /__test/match-status {match, status} sets a match's status (0 waiting to 3 cancelled) as time would
//   POST /__test/users        {count, prefix, picture, contentType} adds users that each have their own picture
// and those of the live channel (routes/live_test.js).
function build(app) {
  const router = new Router();
  router.add('GET', '/__test/requests', () => ({ body: app.requestLog.entries }));
  router.add('DELETE', '/__test/requests', () => {
    app.requestLog.clear();
    return { body: { cleared: true } };
  });
  router.add('POST', '/__test/faults', (ctx) => {
    app.faults.add(ctx.object());
    return { status: 201, body: { planned: true } };
  });
  router.add('DELETE', '/__test/faults', () => {
    app.faults.clear();
    return { body: { cleared: true } };
  });
  router.add('POST', '/__test/reset', () => {
    app.store = createStore();
    app.requestLog.clear();
    app.faults.clear();
    app.live.reset();
    return { body: { reset: true } };
  });
  router.add('GET', '/__test/data', () => ({
    body: {
      users: app.store.users.map(({ _id, username }) => ({ _id, username })),
      games: app.store.games.map(({ _id, gameId, name }) => ({ _id, gameId, name })),
      matches: app.store.matches.map(({ _id, user, game, platform, lanEnabled }) => ({ _id, user, game, platform, lanEnabled })),
      friendships: app.store.friendships.map(({ _id, user1, user2 }) => ({ _id, user1, user2 })),
      notifications: app.store.notifications.map(({ _id, user }) => ({ _id, user })),
    },
  }));
  router.add('POST', '/__test/messages', (ctx) => {
    const list = ctx.object().messages;
    if (!Array.isArray(list)) throw new HttpError(400, ['MESSAGES_MUST_BE_A_LIST']);
    const ids = [];
    for (const m of list) {
      if (typeof m.conversation !== 'string' || typeof m.creator !== 'string' || typeof m.content !== 'string') throw new HttpError(400, ['INVALID_MESSAGE']);
      if (Number.isNaN(Date.parse(m.date))) throw new HttpError(400, ['INVALID_DATE']);
      const stored = { id: newId(), status: Number.isInteger(m.status) ? m.status : 2, content: m.content, type: Number.isInteger(m.type) ? m.type : 0, conversation: m.conversation, creator: m.creator, date: new Date(m.date).toISOString(), updatedAt: null };
      app.store.messages.push(stored);
      ids.push(stored.id);
    }
    return { status: 201, body: { ids } };
  });
  router.add('POST', '/__test/notifications', (ctx) => {
    const list = ctx.object().notifications;
    if (!Array.isArray(list)) throw new HttpError(400, ['NOTIFICATIONS_MUST_BE_A_LIST']);
    const ids = [];
    for (const n of list) {
      if (!app.store.users.some((u) => u._id === n.user) || typeof n.title !== 'string') throw new HttpError(400, ['INVALID_NOTIFICATION']);
      if (Number.isNaN(Date.parse(n.date))) throw new HttpError(400, ['INVALID_DATE']);
      const stored = { _id: newId(), user: n.user, type: Number.isInteger(n.type) ? n.type : 0, title: n.title, thumb: null, sender: null, path: '/home-user', read: n.read === true, date: new Date(n.date).toISOString() };
      app.store.notifications.push(stored);
      ids.push(stored._id);
    }
    return { status: 201, body: { ids } };
  });
  router.add('POST', '/__test/match-status', (ctx) => {
    const body = ctx.object();
    const match = app.store.matches.find((m) => m._id === body.match);
    if (!match) throw new HttpError(404, 'MATCH_NOT_FOUND');
    if (!Number.isInteger(body.status) || body.status < 0 || body.status > 3) throw new HttpError(400, ['INVALID_STATUS']);
    match.status = body.status;
    match.updatedAt = new Date().toISOString();
    return { body: { status: match.status } };
  });
  router.add('POST', '/__test/users', (ctx) => {
    const body = ctx.object();
    if (!Number.isInteger(body.count) || body.count < 1 || body.count > 100000) throw new HttpError(400, ['INVALID_COUNT']);
    if (typeof body.prefix !== 'string' || !/^[a-z0-9-]+$/.test(body.prefix)) throw new HttpError(400, ['INVALID_PREFIX']);
    if (typeof body.picture !== 'string' || typeof body.contentType !== 'string') throw new HttpError(400, ['INVALID_PICTURE']);
    const content = Buffer.from(body.picture, 'base64');
    const ids = [];
    for (let index = 0; index < body.count; index += 1) {
      const username = `${body.prefix}-${index}`;
      if (app.store.users.some((u) => u.username === username)) throw new HttpError(409, ['USER_EXISTS']);
      const picture = `${username}.picture`;
      app.store.uploads.set(picture, { contentType: body.contentType, content });
      const user = { _id: newId(), name: `Sender ${index}`, username, email: `${username}@quorvane.test`, passwordHash: null, platforms: [4], image: `/media/uploads/${picture}`, thumb: `/media/uploads/${picture}`, notifications: 0, availability: 0, subscription_status: 0 };
      app.store.users.push(user);
      ids.push(user._id);
    }
    return { status: 201, body: { ids } };
  });
  router.add('GET', '/__test/reset-token', () => ({ body: { token: app.lastResetToken || null } }));
  registerLiveRoutes(router, app);
  return router;
}

module.exports = { build };
