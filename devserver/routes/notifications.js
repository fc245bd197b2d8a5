'use strict';
const { absolute } = require('../lib/views');

const PAGE = 20;

function register(router) {
  // Newest first; "from" is the id of the last notification the client holds.
  router.add('GET', '/notifications', (ctx) => {
    const user = ctx.user();
    let list = ctx.store.notifications
      .filter((n) => n.user === user._id)
      .sort((a, b) => Date.parse(b.date) - Date.parse(a.date));
    const from = ctx.query.get('from');
    if (from) {
      const at = list.findIndex((n) => n._id === from);
      list = at < 0 ? [] : list.slice(at + 1);
    }
    return { body: list.slice(0, PAGE).map((n) => ({ ...n, thumb: absolute(ctx.origin, n.thumb) })) };
  });
}

module.exports = { register };
