'use strict';
// Planned failures for tests: a path (without query) and method that answer
// with a given status and body, or never answer at all.
class Faults {
  constructor() {
    this.list = [];
  }

  add(fault) {
    this.list.push({
      method: (fault.method || '*').toUpperCase(),
      path: fault.path,
      status: fault.status || 500,
      body: fault.body,
      rawBody: fault.rawBody,
      contentType: fault.contentType,
      silent: Boolean(fault.silent),
      remaining: fault.times === undefined ? Infinity : fault.times,
    });
  }

  take(method, rawPath) {
    const fault = this.list.find((f) => f.remaining > 0 && f.path === rawPath && (f.method === '*' || f.method === method));
    if (fault) fault.remaining -= 1;
    return fault;
  }

  clear() {
    this.list = [];
  }
}

module.exports = { Faults };
