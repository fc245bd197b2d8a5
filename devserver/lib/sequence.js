'use strict';
// One counter for the request log and the live log, so that tests can put
// REST requests and live-channel entries in the order they happened.
let last = 0;

function nextOrder() {
  last += 1;
  return last;
}

module.exports = { nextOrder };
