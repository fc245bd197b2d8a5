'use strict';
const { HttpError } = require('./http_error');
const { parseJsonBody, parseMultipart } = require('./body');

// One request as the route handlers see it.
class Context {
  constructor({ req, rawPath, rawQuery, body, params, app }) {
    this.req = req;
    this.method = req.method;
    this.rawPath = rawPath;
    this.rawQuery = rawQuery;
    this.query = new URLSearchParams(rawQuery);
    this.params = params;
    this.body = body;
    this.app = app;
    this.store = app.store;
    this.origin = `http://${req.headers.host || '127.0.0.1'}`;
    this.contentType = req.headers['content-type'] || '';
    this._json = undefined;
    this._multipart = undefined;
  }

  json() {
    if (this._json === undefined) this._json = parseJsonBody(this.contentType, this.body);
    return this._json;
  }

  // The JSON body, which must be an object.
  object() {
    const value = this.json();
    if (value === null || typeof value !== 'object' || Array.isArray(value)) throw new HttpError(400, 'BODY_MUST_BE_AN_OBJECT');
    return value;
  }

  multipart() {
    if (this._multipart === undefined) {
      if (!/^multipart\/form-data/i.test(this.contentType)) throw new HttpError(400, 'MULTIPART_REQUIRED');
      this._multipart = parseMultipart(this.contentType, this.body);
    }
    return this._multipart;
  }

  bearer() {
    const header = this.req.headers.authorization;
    if (!header || !header.startsWith('Bearer')) return null;
    return header.slice('Bearer'.length).trim();
  }

  // The signed-in user of a session token; the reset scope is accepted only where asked.
  user({ allowReset = false } = {}) {
    const token = this.bearer();
    if (!token) throw new HttpError(401, 'MISSING_TOKEN');
    const session = this.store.sessions.get(token);
    if (!session || (session.scope === 'reset' && !allowReset)) throw new HttpError(401, 'INVALID_TOKEN');
    const user = this.store.users.find((u) => u._id === session.userId);
    if (!user) throw new HttpError(401, 'INVALID_TOKEN');
    return user;
  }

  intQuery(name, fallback) {
    const raw = this.query.get(name);
    if (raw === null) return fallback;
    const value = Number(raw);
    if (!Number.isInteger(value) || value < 0) throw new HttpError(400, `INVALID_${name.toUpperCase()}`);
    return value;
  }
}

module.exports = { Context };
