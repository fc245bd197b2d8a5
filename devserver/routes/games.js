'use strict';
const { HttpError } = require('../lib/http_error');
const { gameView } = require('../lib/views');
const { requireStringArray } = require('../lib/validate');

function register(router) {
  router.add('GET', '/games/id/:id', (ctx) => {
    ctx.user();
    const game = ctx.store.games.find((g) => g._id === ctx.params.id);
    if (!game) throw new HttpError(404, 'GAME_NOT_FOUND');
    return { body: gameView(game, ctx.origin) };
  });

  router.add('POST', '/games/get-by-ids', (ctx) => {
    const ids = requireStringArray(ctx.object(), 'ids');
    const games = ids.map((id) => ctx.store.games.find((g) => g._id === id)).filter(Boolean);
    return { body: games.map((g) => gameView(g, ctx.origin)) };
  });
}

module.exports = { register };
