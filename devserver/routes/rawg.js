'use strict';
const { GAMES } = require('../lib/catalogue');

const SEO = {
  seo_title: 'All Games',
  seo_description: 'Games known to the Quorvane stand-in',
  seo_keywords: 'games',
  seo_h1: 'All Games',
  noindex: false,
  nofollow: false,
  description: '',
  nofollow_collections: ['stores'],
};

// The games database's game list: GET /api/games with "key", optional
// "search", "platforms" (comma-separated ids), "tags" ("online"), "page_size"
// and "page". Answers 401 without a key, as the real database does.
function register(router) {
  router.add('GET', '/api/games', (ctx) => {
    if (!ctx.query.get('key')) return { status: 401, body: { error: 'The key parameter is not provided' } };
    const search = (ctx.query.get('search') || '').toLowerCase();
    const platforms = (ctx.query.get('platforms') || '').split(',').filter(Boolean).map(Number);
    const online = (ctx.query.get('tags') || '').split(',').includes('online');
    const pageSize = Math.min(Math.max(Number(ctx.query.get('page_size')) || 20, 1), 40);
    const page = Math.max(Number(ctx.query.get('page')) || 1, 1);
    const hits = GAMES.filter(
      (g) =>
        (!search || g.name.toLowerCase().includes(search)) &&
        (platforms.length === 0 || g.platforms.some((p) => platforms.includes(p))) &&
        (!online || g.online),
    );
    const results = hits.slice((page - 1) * pageSize, page * pageSize).map((g) => ({
      id: g.gameId,
      slug: g.slug,
      name: g.name,
      background_image: `${ctx.origin}/media/${g.image}`,
    }));
    const pageUrl = (n) => {
      const query = new URLSearchParams(ctx.query);
      query.delete('key');
      query.set('page', String(n));
      return `${ctx.origin}/api/games?${query}`;
    };
    return {
      body: {
        count: hits.length,
        next: pageUrl(page + 1),
        previous: page > 1 ? pageUrl(page - 1) : null,
        results,
        ...SEO,
      },
    };
  });
}

module.exports = { register };
