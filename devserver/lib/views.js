'use strict';
// The reply shapes of the service's records. Stored image paths are relative
// and become absolute addresses on the host that the client asked.

function absolute(origin, path) {
  if (path === null || path === undefined) return null;
  return /^https?:\/\//.test(path) ? path : `${origin}${path}`;
}

function userView(user, origin) {
  return {
    _id: user._id,
    name: user.name,
    username: user.username,
    email: user.email,
    platforms: user.platforms,
    image: absolute(origin, user.image),
    thumb: absolute(origin, user.thumb),
    notifications: user.notifications,
    availability: user.availability,
    subscription_status: user.subscription_status,
  };
}

function connectionStatus(store, viewer, other) {
  if (!viewer || viewer._id === other._id) return 0;
  const friends = store.friendships.some(
    (f) => f.status === 0 && ((f.user1 === viewer._id && f.user2 === other._id) || (f.user2 === viewer._id && f.user1 === other._id)),
  );
  if (friends) return 3;
  const pending = (sender, receiver) => store.requests.some((r) => r.status === 0 && r.sender === sender._id && r.receiver === receiver._id);
  if (pending(viewer, other)) return 1;
  if (pending(other, viewer)) return 2;
  return 0;
}

function simpleUserView(store, user, viewer, origin) {
  return {
    _id: user._id,
    name: user.name,
    username: user.username,
    thumb: absolute(origin, user.thumb),
    image: absolute(origin, user.image),
    connection: connectionStatus(store, viewer, user),
    subscription_status: user.subscription_status,
  };
}

function chatUserView(user, origin) {
  return { _id: user._id, name: user.name, thumb: absolute(origin, user.thumb), username: user.username };
}

function matchView(match) {
  const view = { ...match };
  delete view.setupKey;
  return view;
}

function gameView(game, origin) {
  return {
    _id: game._id,
    name: game.name,
    slug: game.slug,
    gameId: game.gameId,
    background: absolute(origin, game.background),
    screenshots: game.screenshots.map((s) => absolute(origin, s)),
    description: game.description,
    platforms: game.platforms,
  };
}

function platformGameView(game, count, origin) {
  return { _id: game._id, count, name: game.name, background: absolute(origin, game.background), slug: game.slug };
}

function minimalGameView(game, origin) {
  return { _id: game._id, name: game.name, background: absolute(origin, game.background), slug: game.slug, gameId: game.gameId };
}

module.exports = { absolute, userView, simpleUserView, chatUserView, matchView, gameView, platformGameView, minimalGameView, connectionStatus };
