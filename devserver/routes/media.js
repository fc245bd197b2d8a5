'use strict';
const { HttpError } = require('../lib/http_error');
const { placeholderPng } = require('../lib/placeholder_png');

// Pictures: uploads as stored, everything else as generated placeholders (the
// games-database image service's 600 x 400 crops included).
function register(router) {
  const png = (name, width, height) => ({ raw: placeholderPng(name, width, height), contentType: 'image/png' });
  router.add('GET', '/media/uploads/:name', (ctx) => {
    const upload = ctx.store.uploads.get(ctx.params.name);
    if (!upload) throw new HttpError(404, 'NOT_FOUND');
    return { raw: upload.content, contentType: upload.contentType };
  });
  router.add('GET', '/media/avatars/:name', (ctx) => png(ctx.params.name, 128, 128));
  router.add('GET', '/media/crop/:width/:height/:kind/:a/:b', (ctx) => {
    const width = Math.min(Number(ctx.params.width) || 600, 1920);
    const height = Math.min(Number(ctx.params.height) || 400, 1080);
    return png(`${ctx.params.a}/${ctx.params.b}`, width, height);
  });
  router.add('GET', '/media/games/:a/:b', (ctx) => png(`${ctx.params.a}/${ctx.params.b}`, 600, 400));
  router.add('GET', '/media/screenshots/:a/:b', (ctx) => png(`${ctx.params.a}/${ctx.params.b}`, 600, 400));
}

module.exports = { register };
