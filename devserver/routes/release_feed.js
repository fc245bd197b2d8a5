'use strict';
const fs = require('fs');
const path = require('path');
const { HttpError } = require('../lib/http_error');

// The self-updater's release feed: a folder (scripts/package-release.sh
// writes it) served as is. "/app-release" answers its index
// "app-archive.json"; "/app-release/<name>" one of its files. Names are plain
// file names: no folders, no hidden files.
function register(router) {
  router.add('GET', '/app-release', (ctx) => serve(ctx, 'app-archive.json'));
  router.add('GET', '/app-release/:name', (ctx) => serve(ctx, ctx.params.name));
}

function serve(ctx, name) {
  const folder = ctx.app.releaseFeed;
  if (!folder || !/^[A-Za-z0-9_-][A-Za-z0-9._-]*$/.test(name)) throw new HttpError(404, 'NOT_FOUND');
  let content;
  try {
    content = fs.readFileSync(path.join(folder, name));
  } catch {
    throw new HttpError(404, 'NOT_FOUND');
  }
  const contentType = name.endsWith('.json') ? 'application/json; charset=utf-8' : 'application/octet-stream';
  return { raw: content, contentType };
}

module.exports = { register };
