'use strict';
const { Router } = require('../lib/router');
const { createStore } = require('../lib/store');

// Test-only routes, served only with --test-routes:
//   GET /__test/requests      what the stand-in received (method, raw path, raw query, headers, body, multipart)
//   DELETE /__test/requests   forgets them
//   POST /__test/faults       {method, path, status, body | rawBody, contentType, silent, times}
//   DELETE /__test/faults     removes every planned fault
//   POST /__test/reset        reseeds the data and forgets requests and faults
//   GET /__test/data          ids of the seeded records
//   GET /__test/reset-token   the newest password-reset token handed out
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
  router.add('GET', '/__test/reset-token', () => ({ body: { token: app.lastResetToken || null } }));
  return router;
}

module.exports = { build };
