'use strict';
// A failure that a route turns into a reply: the status and the service's code
// in "message" (a text, or a list of texts for validation failures).
class HttpError extends Error {
  constructor(status, message) {
    super(Array.isArray(message) ? message.join(', ') : message);
    this.status = status;
    this.code = message;
  }
}

module.exports = { HttpError };
