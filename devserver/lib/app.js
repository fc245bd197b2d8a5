'use strict';
const http = require('http');
const { Router } = require('./router');
const { Context } = require('./context');
const { HttpError } = require('./http_error');
const { readBody, parseMultipart } = require('./body');
const { createStore } = require('./store');
const { RequestLog } = require('./request_log');
const { Faults } = require('./faults');
const { LiveChannel } = require('./live_channel');

const ROUTE_FAMILIES = ['auth', 'user', 'match', 'games', 'friendship', 'messages', 'notifications', 'reports', 'rawg', 'media', 'release_feed'];

function buildRouter() {
  const router = new Router();
  for (const family of ROUTE_FAMILIES) require(`../routes/${family}`).register(router);
  return router;
}

function send(res, status, body, contentType = 'application/json; charset=utf-8') {
  if (res.headersSent) return;
  const payload = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': contentType, 'Content-Length': payload.length });
  res.end(payload);
}

function splitUrl(url) {
  const mark = url.indexOf('?');
  return mark < 0 ? [url, ''] : [url.slice(0, mark), url.slice(mark + 1)];
}

// Creates the stand-in's HTTP server, with the live event channel on the same
// server, without listening.
// `releaseFeed` is the folder served at "/app-release" (none: not found).
function createDevServer({ testRoutes = false, releaseFeed = null } = {}) {
  const app = { store: createStore(), requestLog: new RequestLog(), faults: new Faults(), testRoutes, releaseFeed };
  const router = buildRouter();
  const testRouter = testRoutes ? require('../routes/test').build(app) : null;

  const server = http.createServer(async (req, res) => {
    try {
      const body = await readBody(req);
      const [rawPath, rawQuery] = splitUrl(req.url);
      if (testRouter && rawPath.startsWith('/__test/')) {
        await dispatch(testRouter, { req, res, rawPath, rawQuery, body, app });
        return;
      }
      if (testRoutes) app.requestLog.record(req, rawPath, rawQuery, body, tryMultipart(req, body));
      const fault = app.faults.take(req.method, rawPath);
      if (fault && fault.delayMs) await new Promise((resolve) => setTimeout(resolve, fault.delayMs));
      if (fault && fault.answers) {
        if (fault.silent) return; // accepted, never answered
        if (fault.dripMs) {
          drip(res, fault.dripMs);
          return;
        }
        const payload = fault.rawBody !== undefined ? fault.rawBody : fault.body === undefined ? { message: 'INTERNAL_SERVER_ERROR' } : fault.body;
        send(res, fault.status, payload, fault.contentType);
        return;
      }
      await dispatch(router, { req, res, rawPath, rawQuery, body, app });
    } catch (error) {
      reply(res, error);
    }
  });
  app.live = new LiveChannel(server, app);
  return { server, app };
}

function drip(res, intervalMs) {
  res.writeHead(200, { 'Content-Type': 'application/json' });
  const timer = setInterval(() => res.write(' '), intervalMs);
  res.on('close', () => clearInterval(timer));
}

async function dispatch(router, { req, res, rawPath, rawQuery, body, app }) {
  try {
    const { handler, params, pathMatched } = router.match(req.method, rawPath);
    if (!handler) throw new HttpError(pathMatched ? 405 : 404, pathMatched ? 'METHOD_NOT_ALLOWED' : 'NOT_FOUND');
    const ctx = new Context({ req, rawPath, rawQuery, body, params, app });
    const result = await handler(ctx);
    send(res, result.status || 200, result.raw !== undefined ? result.raw : result.body, result.contentType);
  } catch (error) {
    reply(res, error);
  }
}

function reply(res, error) {
  if (error instanceof HttpError) {
    send(res, error.status, { message: error.code, statusCode: error.status });
    return;
  }
  process.stderr.write(`devserver: ${error.stack || error}\n`);
  send(res, 500, { message: 'INTERNAL_SERVER_ERROR', statusCode: 500 });
}

function tryMultipart(req, body) {
  if (!/^multipart\/form-data/i.test(req.headers['content-type'] || '')) return undefined;
  try {
    return parseMultipart(req.headers['content-type'], body);
  } catch {
    return undefined;
  }
}

module.exports = { createDevServer };
