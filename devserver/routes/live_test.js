'use strict';
const { HttpError } = require('../lib/http_error');
const { randomToken } = require('../lib/store');

// Test-only routes of the live channel (see README.md):
//   GET /__test/live/log          handshakes, received events, disconnections, acknowledgements
//   DELETE /__test/live/log       forgets them
//   GET /__test/live/sockets      the connected sockets: [{socket, user}]
//   POST /__test/live/emit        {event, args | series, user | socket, ack, tag} sends a server event
//   POST /__test/live/disconnect  {user | socket, transport} ends sockets' sessions
//   POST /__test/live/hold        {hold: bool} holds new handshakes back, or lets them through

// {"socket": id} or {"user": id}; neither means every socket.
function targetOf(body) {
  const target = {};
  for (const key of ['socket', 'user']) {
    if (body[key] === undefined) continue;
    if (typeof body[key] !== 'string') throw new HttpError(400, [`${key.toUpperCase()}_MUST_BE_A_TEXT`]);
    target[key] = body[key];
  }
  return target;
}

function registerLiveRoutes(router, app) {
  router.add('GET', '/__test/live/log', () => ({ body: app.live.log }));
  router.add('DELETE', '/__test/live/log', () => {
    app.live.clearLog();
    return { body: { cleared: true } };
  });
  router.add('GET', '/__test/live/sockets', () => ({ body: app.live.connectedSockets() }));

  router.add('POST', '/__test/live/emit', (ctx) => {
    const body = ctx.object();
    if (typeof body.event !== 'string' || body.event === '') throw new HttpError(400, ['EVENT_REQUIRED']);
    // "series": the event once for each list of arguments, in order, in one go.
    const series = body.series === undefined ? [body.args === undefined ? [] : body.args] : body.series;
    if (!Array.isArray(series) || !series.every(Array.isArray)) throw new HttpError(400, ['ARGS_MUST_BE_A_LIST']);
    if (body.tag !== undefined && typeof body.tag !== 'string') throw new HttpError(400, ['TAG_MUST_BE_A_TEXT']);
    const tag = body.ack === true ? body.tag || randomToken(9) : undefined;
    let sockets = [];
    for (const args of series) sockets = app.live.emitTo(targetOf(body), body.event, args, tag);
    return { body: tag === undefined ? { sockets } : { sockets, tag } };
  });

  router.add('POST', '/__test/live/hold', (ctx) => {
    const body = ctx.object();
    if (typeof body.hold !== 'boolean') throw new HttpError(400, ['HOLD_MUST_BE_A_BOOLEAN']);
    app.live.hold(body.hold);
    return { body: { held: body.hold } };
  });

  router.add('POST', '/__test/live/disconnect', (ctx) => {
    const body = ctx.object();
    return { body: { sockets: app.live.disconnect(targetOf(body), { transport: body.transport === true }) } };
  });
}

module.exports = { registerLiveRoutes };
