'use strict';
const { HttpError } = require('../lib/http_error');
const { hashPassword, verifyPassword } = require('../lib/passwords');
const { newId, randomToken } = require('../lib/store');
const { userView } = require('../lib/views');
const { requireString, requireIntArray } = require('../lib/validate');

function startSession(store, user, scope = 'session') {
  const token = randomToken();
  store.sessions.set(token, { userId: user._id, scope });
  return token;
}

// The client's own rule for a new password: at least 6 characters.
const MIN_PASSWORD_LENGTH = 6;

function findByLogin(store, login) {
  const wanted = String(login).toLowerCase();
  return store.users.find((u) => u.username.toLowerCase() === wanted || u.email.toLowerCase() === wanted);
}

function register(router) {
  router.add('POST', '/auth/sign-in', (ctx) => {
    const body = ctx.object();
    const user = findByLogin(ctx.store, body.username || '');
    if (!user || !verifyPassword(body.password, user.passwordHash)) throw new HttpError(401, 'INVALID_CREDENTIALS');
    return { body: { token: startSession(ctx.store, user), user: userView(user, ctx.origin) } };
  });

  router.add('POST', '/auth/sign-up', (ctx) => {
    const body = ctx.object();
    const name = requireString(body, 'name');
    const username = requireString(body, 'username');
    const email = requireString(body, 'email');
    const password = requireString(body, 'password');
    const platforms = requireIntArray(body, 'platforms');
    if (password.length < MIN_PASSWORD_LENGTH) throw new HttpError(400, ['PASSWORD_TOO_SHORT']);
    if (findByLogin(ctx.store, username)) throw new HttpError(409, 'USERNAME_IN_USE');
    if (findByLogin(ctx.store, email)) throw new HttpError(409, 'EMAIL_IN_USE');
    const user = {
      _id: newId(),
      name,
      username,
      email,
      passwordHash: hashPassword(password),
      platforms,
      image: `/media/avatars/${username}.png`,
      thumb: `/media/avatars/${username}-thumb.png`,
      notifications: 0,
      availability: 0,
      subscription_status: 0,
    };
    ctx.store.users.push(user);
    return { status: 201, body: { token: startSession(ctx.store, user), user: userView(user, ctx.origin) } };
  });

  // Accepts the reset token of a recovery link (and a session token).
  router.add('PATCH', '/auth/update-password', (ctx) => {
    const user = ctx.user({ allowReset: true });
    const password = requireString(ctx.object(), 'password');
    if (password.length < MIN_PASSWORD_LENGTH) throw new HttpError(400, ['PASSWORD_TOO_SHORT']);
    user.passwordHash = hashPassword(password);
    ctx.store.sessions.delete(ctx.bearer());
    return { body: { message: 'PASSWORD_UPDATED', token: startSession(ctx.store, user), user: userView(user, ctx.origin) } };
  });

  // No mail leaves the stand-in: the recovery link is printed on its console.
  router.add('POST', '/auth/recover-password-email', (ctx) => {
    const email = requireString(ctx.object(), 'email');
    const user = ctx.store.users.find((u) => u.email.toLowerCase() === email.toLowerCase());
    if (!user) throw new HttpError(404, 'EMAIL_NOT_FOUND');
    const token = startSession(ctx.store, user, 'reset');
    if (!ctx.app.testRoutes) process.stdout.write(`devserver: recovery link for ${email}: /auth/recover-password-token/${token}\n`);
    ctx.app.lastResetToken = token;
    return { status: 201, body: { message: 'EMAIL_SENT' } };
  });
}

module.exports = { register, startSession, findByLogin };
