'use strict';
const { nextOrder } = require('./sequence');

// What the stand-in received, for tests: read over GET /__test/requests.
class RequestLog {
  constructor() {
    this.entries = [];
  }

  record(req, rawPath, rawQuery, body, multipart) {
    const headers = {};
    for (let i = 0; i < req.rawHeaders.length; i += 2) headers[req.rawHeaders[i].toLowerCase()] = req.rawHeaders[i + 1];
    const entry = {
      order: nextOrder(),
      method: req.method,
      path: rawPath,
      query: rawQuery,
      url: req.url,
      headers,
      rawHeaders: req.rawHeaders,
      body: body.toString('utf8'),
    };
    if (multipart) {
      entry.multipart = {
        fields: multipart.fields,
        files: multipart.files.map(({ field, filename, contentType, size }) => ({ field, filename, contentType, size })),
      };
    }
    this.entries.push(entry);
  }

  clear() {
    this.entries = [];
  }
}

module.exports = { RequestLog };
