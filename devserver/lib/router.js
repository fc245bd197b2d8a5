'use strict';
const { HttpError } = require('./http_error');

// Routes by method and path pattern ("/user/info/:id"). Each path segment of a
// request is percent-decoded on its own, so an encoded "/" or "?" stays inside
// its segment and never changes which route answers.
class Router {
  constructor() {
    this.routes = [];
  }

  add(method, pattern, handler) {
    this.routes.push({ method, parts: pattern.split('/').filter(Boolean), handler });
  }

  match(method, rawPath) {
    const segments = splitSegments(rawPath);
    let pathMatched = false;
    for (const route of this.routes) {
      const params = matchParts(route.parts, segments);
      if (!params) continue;
      pathMatched = true;
      if (route.method === method) return { handler: route.handler, params };
    }
    return { handler: null, pathMatched };
  }
}

function splitSegments(rawPath) {
  const trimmed = rawPath.replace(/^\/+/, '');
  if (trimmed === '') return [];
  return trimmed.split('/').map((segment) => {
    try {
      return decodeURIComponent(segment);
    } catch {
      throw new HttpError(400, 'MALFORMED_PATH');
    }
  });
}

function matchParts(parts, segments) {
  if (parts.length !== segments.length) return null;
  const params = {};
  for (let i = 0; i < parts.length; i++) {
    if (parts[i].startsWith(':')) params[parts[i].slice(1)] = segments[i];
    else if (parts[i] !== segments[i]) return null;
  }
  return params;
}

module.exports = { Router };
