'use strict';
// The other user of a conversation, for journeys: a socket.io-client connected
// to the stand-in with that user's session token.
//
//   node chat_peer.js <base address> <session token>
//
// Every line on stdin is a JSON command {"emit": event name, "args": [...]};
// the event is sent with an acknowledgement. Every line on stdout is JSON:
// {"ready": true} once connected, {"event": name, "args": [...]} for each
// server event, {"ack": name, "values": [...]} for each acknowledgement, and
// {"error": text} for a failed connection or an unreadable command.
const readline = require('readline');
const { io } = require('socket.io-client');

const [base, token] = process.argv.slice(2);
const print = (line) => process.stdout.write(JSON.stringify(line) + '\n');

const socket = io(base, { transports: ['websocket'], auth: { token }, reconnection: false });
socket.on('connect', () => print({ ready: true }));
socket.on('connect_error', (error) => print({ error: String(error && error.message) }));
socket.onAny((name, ...args) => print({ event: name, args }));

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  let command;
  try {
    command = JSON.parse(line);
  } catch (error) {
    print({ error: `unreadable command: ${error.message}` });
    return;
  }
  const args = Array.isArray(command.args) ? command.args : [];
  socket.emit(command.emit, ...args, (...values) => print({ ack: command.emit, values }));
}).on('close', () => {
  socket.close();
  process.exit(0);
});
