'use strict';
// Planned failures for tests: a path (without query) and method that answer
// with a given status and body, or never answer at all. With "delayMs" the
// answer waits that long; a delayed fault without status, body or silence
// then answers as the route does. With "dripMs" it answers 200 at once and
// then one space of its body every dripMs, until the client goes.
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
      delayMs: Number.isInteger(fault.delayMs) && fault.delayMs > 0 ? fault.delayMs : 0,
      dripMs: Number.isInteger(fault.dripMs) && fault.dripMs > 0 ? fault.dripMs : 0,
      answers: fault.delayMs === undefined || fault.status !== undefined || fault.body !== undefined || fault.rawBody !== undefined || Boolean(fault.silent) || fault.dripMs !== undefined,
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
