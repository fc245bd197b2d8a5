'use strict';
const { HttpError } = require('../lib/http_error');
const { requireStringArray } = require('../lib/validate');

const PAGE = 20;

function involves(friendship, user) {
  return friendship.user1 === user._id || friendship.user2 === user._id;
}

function friendshipView(f) {
  return { createdAt: f.createdAt, _id: f._id, user1: f.user1, user2: f.user2, status: f.status };
}

function register(router) {
  // "page" counts from 1.
  router.add('GET', '/friendship/all', (ctx) => {
    const user = ctx.user();
    const page = Math.max(ctx.intQuery('page', 1), 1);
    const list = ctx.store.friendships
      .filter((f) => involves(f, user))
      .sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt));
    return { body: list.slice((page - 1) * PAGE, page * PAGE).map(friendshipView) };
  });

  router.add('GET', '/friendship/get', (ctx) => {
    const user = ctx.user();
    const friendship = ctx.store.friendships.find((f) => f._id === ctx.query.get('id') && involves(f, user));
    if (!friendship) throw new HttpError(404, 'FRIENDSHIP_NOT_FOUND');
    return { body: friendshipView(friendship) };
  });

  router.add('POST', '/friendship/friendships-by-ids', (ctx) => {
    const user = ctx.user();
    const ids = requireStringArray(ctx.object(), 'ids');
    const list = ids.map((id) => ctx.store.friendships.find((f) => f._id === id && involves(f, user))).filter(Boolean);
    return { body: list.map(friendshipView) };
  });

  router.add('GET', '/friendship/with', (ctx) => {
    const user = ctx.user();
    const other = ctx.query.get('user');
    const friendship = ctx.store.friendships.find(
      (f) => (f.user1 === user._id && f.user2 === other) || (f.user2 === user._id && f.user1 === other),
    );
    if (!friendship) throw new HttpError(404, 'FRIENDSHIP_NOT_FOUND');
    return { body: friendshipView(friendship) };
  });
}

module.exports = { register, involves };
