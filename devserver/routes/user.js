'use strict';
const { HttpError } = require('../lib/http_error');
const { verifyPassword } = require('../lib/passwords');
const { newId } = require('../lib/store');
const { userView, simpleUserView, chatUserView, connectionStatus } = require('../lib/views');
const { requireString, requireInt, requireIntArray, requireStringArray } = require('../lib/validate');
const { findByLogin } = require('./auth');

function findUser(store, id) {
  const user = store.users.find((u) => u._id === id);
  if (!user) throw new HttpError(404, 'USER_NOT_FOUND');
  return user;
}

function matches(user, text) {
  const wanted = text.toLowerCase();
  return user.username.toLowerCase().includes(wanted) || user.name.toLowerCase().includes(wanted);
}

// Whether the other user's availability lets the viewer invite them.
function invitable(store, viewer, other) {
  if (other.availability === 0) return true;
  if (other.availability === 1) return connectionStatus(store, viewer, other) === 3;
  return false;
}

function applyProfile(store, user, body) {
  if ('platforms' in body) user.platforms = requireIntArray(body, 'platforms');
  if ('name' in body) user.name = requireString(body, 'name');
  if ('username' in body) {
    const username = requireString(body, 'username');
    const owner = findByLogin(store, username);
    if (owner && owner._id !== user._id) throw new HttpError(409, 'USERNAME_IN_USE');
    user.username = username;
  }
  if ('email' in body) {
    const email = requireString(body, 'email');
    const owner = findByLogin(store, email);
    if (owner && owner._id !== user._id) throw new HttpError(409, 'EMAIL_IN_USE');
    user.email = email;
  }
  if ('availability' in body) {
    const availability = requireInt(body, 'availability');
    if (availability < 0 || availability > 2) throw new HttpError(400, ['AVAILABILITY_OUT_OF_RANGE']);
    user.availability = availability;
  }
}

function register(router) {
  router.add('GET', '/user/info', (ctx) => ({ body: userView(ctx.user({ allowReset: true }), ctx.origin) }));

  router.add('GET', '/user/info/:id', (ctx) => {
    const viewer = ctx.user();
    return { body: simpleUserView(ctx.store, findUser(ctx.store, ctx.params.id), viewer, ctx.origin) };
  });

  router.add('POST', '/user/info/multiple', (ctx) => {
    const viewer = ctx.user();
    const ids = requireStringArray(ctx.object(), 'ids');
    const found = ids.map((id) => ctx.store.users.find((u) => u._id === id)).filter(Boolean);
    return { body: found.map((u) => simpleUserView(ctx.store, u, viewer, ctx.origin)) };
  });

  router.add('GET', '/user/search/:text', (ctx) => {
    const viewer = ctx.user();
    const hits = ctx.store.users.filter((u) => u._id !== viewer._id && matches(u, ctx.params.text));
    return { body: hits.map((u) => simpleUserView(ctx.store, u, viewer, ctx.origin)) };
  });

  router.add('GET', '/user/search-to-invite/:text', (ctx) => {
    const viewer = ctx.user();
    const hits = ctx.store.users.filter((u) => u._id !== viewer._id && matches(u, ctx.params.text) && invitable(ctx.store, viewer, u));
    return { body: hits.map((u) => chatUserView(u, ctx.origin)) };
  });

  // Answers {"error": true, "message": code} when the name or address is taken.
  router.add('GET', '/user/user-exists/:username/:email', (ctx) => {
    if (findByLogin(ctx.store, ctx.params.username)) return { body: { error: true, message: 'USERNAME_IN_USE' } };
    if (findByLogin(ctx.store, ctx.params.email)) return { body: { error: true, message: 'EMAIL_IN_USE' } };
    return { body: { available: true } };
  });

  router.add('PUT', '/user/update', (ctx) => {
    const user = ctx.user();
    applyProfile(ctx.store, user, ctx.object());
    return { body: userView(user, ctx.origin) };
  });

  router.add('POST', '/user/update-img', (ctx) => {
    const user = ctx.user();
    const file = ctx.multipart().files.find((f) => f.field === 'image');
    if (!file) throw new HttpError(400, 'IMAGE_REQUIRED');
    const name = `${newId()}-${file.filename.replace(/[^A-Za-z0-9._-]/g, '_')}`;
    ctx.store.uploads.set(name, { contentType: file.contentType, content: file.content });
    user.image = `/media/uploads/${name}`;
    user.thumb = `/media/uploads/${name}`;
    return { status: 201, body: { thumb: `${ctx.origin}${user.thumb}`, image: `${ctx.origin}${user.image}` } };
  });

  router.add('DELETE', '/super/user', (ctx) => {
    const user = ctx.user();
    if (!verifyPassword(ctx.object().password, user.passwordHash)) throw new HttpError(401, 'WRONG_PASSWORD');
    const { store } = ctx;
    store.users = store.users.filter((u) => u._id !== user._id);
    for (const [token, session] of store.sessions) if (session.userId === user._id) store.sessions.delete(token);
    store.friendships = store.friendships.filter((f) => f.user1 !== user._id && f.user2 !== user._id);
    return { body: { ok: true, message: 'USER_DELETED' } };
  });
}

module.exports = { register, findUser };
