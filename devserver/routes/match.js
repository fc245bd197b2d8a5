'use strict';
const { HttpError } = require('../lib/http_error');
const { newId, newSetupKey, gameRecord, iso } = require('../lib/store');
const { GAMES, PLATFORM_IDS } = require('../lib/catalogue');
const { matchView, platformGameView, minimalGameView } = require('../lib/views');
const { requireString, requireInt, requireBool, requireStringArray, requireDate } = require('../lib/validate');
const { liveRoomToken } = require('../lib/live_token');

const PAGE = 9;
// The game page's matches come 20 at a time; a shorter page is the last.
const GAME_MATCHES_PAGE = 20;

function findMatch(store, id) {
  const match = store.matches.find((m) => m._id === id);
  if (!match) throw new HttpError(404, 'MATCH_NOT_FOUND');
  return match;
}

function ownMatch(store, user, id) {
  const match = findMatch(store, id);
  if (match.user !== user._id) throw new HttpError(403, 'NOT_MATCH_OWNER');
  return match;
}

function isPlayer(match, user) {
  return match.user === user._id || match.joined.includes(user._id);
}

function touch(match) {
  match.updatedAt = new Date().toISOString();
}

function byDateDesc(a, b) {
  return Date.parse(b.date) - Date.parse(a.date) || (a._id < b._id ? 1 : -1);
}

// Games that have open (waiting or running) matches on a platform, with the
// number of their waiting matches, most first.
function gamesWithMatches(store, platform) {
  const counts = new Map();
  for (const m of store.matches) {
    if (m.platform !== platform || m.private || m.status > 1) continue;
    counts.set(m.game, (counts.get(m.game) || 0) + (m.status === 0 ? 1 : 0));
  }
  return [...counts.entries()]
    .map(([gameId, count]) => ({ game: store.games.find((g) => g._id === gameId), count }))
    .filter((entry) => entry.game)
    .sort((a, b) => b.count - a.count || a.game.name.localeCompare(b.game.name));
}

function gameByRawgId(store, rawgId) {
  let game = store.games.find((g) => g.gameId === rawgId);
  if (!game) {
    const known = GAMES.find((g) => g.gameId === rawgId);
    if (!known) throw new HttpError(404, 'GAME_NOT_FOUND');
    game = gameRecord(known);
    store.games.push(game);
  }
  return game;
}

function register(router) {
  router.add('GET', '/match/info/:id', (ctx) => ({ body: matchView(findMatch(ctx.store, ctx.params.id)) }));

  router.add('PATCH', '/match/join/:id', (ctx) => {
    const user = ctx.user();
    const match = findMatch(ctx.store, ctx.params.id);
    if (match.blockedUsers.includes(user._id)) throw new HttpError(403, 'USER_BLOCKED');
    if (match.status > 1) throw new HttpError(409, 'MATCH_CLOSED');
    if (match.private && !match.inviteds.includes(user._id) && match.user !== user._id) throw new HttpError(403, 'MATCH_PRIVATE');
    if (!match.joined.includes(user._id)) {
      match.joined.push(user._id);
      touch(match);
    }
    return { body: matchView(match) };
  });

  router.add('GET', '/match/sync-from', (ctx) => {
    const user = ctx.user();
    const since = requireDate(ctx.query.get('date'), 'INVALID_DATE').getTime();
    const mine = ctx.store.matches.filter(
      (m) => (isPlayer(m, user) || m.inviteds.includes(user._id)) && Date.parse(m.updatedAt) >= since,
    );
    return { body: mine.map(matchView) };
  });

  router.add('GET', '/match/player-matches', (ctx) => {
    const user = ctx.user();
    const type = ctx.query.get('type') || 'all';
    if (!['all', 'created', 'joined'].includes(type)) throw new HttpError(400, 'INVALID_TYPE');
    const limit = ctx.intQuery('limit', 10);
    const filters = {
      all: (m) => isPlayer(m, user),
      created: (m) => m.user === user._id,
      joined: (m) => m.joined.includes(user._id),
    };
    let list = ctx.store.matches.filter(filters[type]).sort(byDateDesc);
    const cursor = ctx.query.get('cursor');
    if (cursor) {
      const at = list.findIndex((m) => m._id === cursor);
      list = at < 0 ? [] : list.slice(at + 1);
    }
    return { body: list.slice(0, limit).map(matchView) };
  });

  router.add('GET', '/match/by-platform-and-game/:platform/:game', (ctx) => {
    const platform = Number(ctx.params.platform);
    const skip = ctx.intQuery('skip', 0);
    const list = ctx.store.matches
      .filter((m) => m.platform === platform && m.game === ctx.params.game && !m.private && m.status <= 1)
      .sort(byDateDesc);
    return { body: list.slice(skip, skip + GAME_MATCHES_PAGE).map(matchView) };
  });

  // "skip" is the page counter of the caller's carousel: page n starts at n * limit.
  router.add('GET', '/match/platform', (ctx) => {
    ctx.user();
    const platform = ctx.intQuery('platform', -1);
    const page = ctx.intQuery('skip', 0);
    const limit = ctx.intQuery('limit', PAGE);
    const games = gamesWithMatches(ctx.store, platform).slice(page * limit, page * limit + limit);
    return { body: games.map(({ game, count }) => platformGameView(game, count, ctx.origin)) };
  });

  router.add('GET', '/match/player-games-platforms', (ctx) => {
    const user = ctx.user();
    const body = user.platforms.map((platform) => ({
      platform,
      games: gamesWithMatches(ctx.store, platform).slice(0, PAGE).map(({ game, count }) => platformGameView(game, count, ctx.origin)),
    }));
    return { body };
  });

  router.add('GET', '/match/latest-games/:platform', (ctx) => {
    ctx.user();
    const platform = Number(ctx.params.platform);
    const seen = new Set();
    const games = [];
    for (const m of [...ctx.store.matches].sort((a, b) => Date.parse(b.createdAt) - Date.parse(a.createdAt))) {
      if (m.platform !== platform || seen.has(m.game)) continue;
      seen.add(m.game);
      const game = ctx.store.games.find((g) => g._id === m.game);
      if (game) games.push(minimalGameView(game, ctx.origin));
    }
    return { body: games.slice(0, 10) };
  });

  router.add('POST', '/match/create', (ctx) => {
    const user = ctx.user();
    const body = ctx.object();
    // The match form lets the title empty.
    const title = requireString(body, 'title', { allowEmpty: true });
    const description = requireString(body, 'description', { allowEmpty: true });
    const date = requireDate(body.date, ['DATE_REQUIRED']);
    const inviteds = requireStringArray(body, 'inviteds');
    const platform = requireInt(body, 'platform');
    if (!PLATFORM_IDS.includes(platform)) throw new HttpError(400, ['PLATFORM_UNKNOWN']);
    const duration = requireInt(body, 'duration');
    if (duration <= 0) throw new HttpError(400, ['DURATION_MUST_BE_POSITIVE']);
    const lanEnabled = requireBool(body, 'lanEnabled');
    const game = gameByRawgId(ctx.store, requireInt(body, 'game'));
    const now = new Date().toISOString();
    const match = {
      _id: newId(),
      game: game._id,
      platform,
      date: date.toISOString(),
      user: user._id,
      inviteds,
      title,
      description,
      duration,
      joined: [user._id],
      private: false,
      status: 0,
      createdAt: now,
      lanEnabled,
      blockedUsers: [],
      updatedAt: now,
      setupKey: newSetupKey(),
    };
    ctx.store.matches.push(match);
    return { status: 201, body: matchView(match) };
  });

  router.add('PATCH', '/match/update/:id', (ctx) => {
    const match = ownMatch(ctx.store, ctx.user(), ctx.params.id);
    const body = ctx.object();
    match.title = requireString(body, 'title');
    match.description = requireString(body, 'description', { allowEmpty: true });
    match.date = iso(requireInt(body, 'date'));
    touch(match);
    return { body: matchView(match) };
  });

  const blockRoute = (blocked) => (ctx) => {
    const body = ctx.object();
    const match = ownMatch(ctx.store, ctx.user(), requireString(body, 'matchId'));
    const userId = requireString(body, 'userId');
    if (userId === match.user) throw new HttpError(400, 'CANNOT_BLOCK_OWNER');
    match.blockedUsers = match.blockedUsers.filter((id) => id !== userId);
    if (blocked) {
      match.blockedUsers.push(userId);
      match.joined = match.joined.filter((id) => id !== userId);
    }
    touch(match);
    return { body: matchView(match) };
  };
  router.add('PATCH', '/match/block', blockRoute(true));
  router.add('PATCH', '/match/unblock', blockRoute(false));

  router.add('DELETE', '/match/cancell/:id', (ctx) => {
    const match = ownMatch(ctx.store, ctx.user(), ctx.params.id);
    match.status = 3;
    touch(match);
    return { body: matchView(match) };
  });

  router.add('POST', '/match/join-live-room', (ctx) => {
    const user = ctx.user();
    const body = ctx.object();
    const match = findMatch(ctx.store, requireString(body, 'match'));
    if (!isPlayer(match, user)) throw new HttpError(403, 'NOT_A_PLAYER');
    return { status: 201, body: { token: liveRoomToken(user, match._id, body) } };
  });

  router.add('GET', '/match/netbird-key/:id', (ctx) => {
    const user = ctx.user();
    const match = findMatch(ctx.store, ctx.params.id);
    if (!isPlayer(match, user)) throw new HttpError(403, 'NOT_A_PLAYER');
    if (!match.lanEnabled) throw new HttpError(400, 'LAN_DISABLED');
    return { body: { setupKey: match.setupKey } };
  });
}

module.exports = { register };
