'use strict';
// The other user of a connection journey: signs in to the stand-in over REST,
// opens the live channel as that user, sends one connection command with an
// acknowledgement and prints the acknowledgement as one JSON line.
//
//   node connection_peer.js <base address> <user name> <command> <other user id>
//
// <command> is one of "user:request_connection", "user:accept_request",
// "user:reject_connection", "user:cancel_connection". Exits 0 when the stand-in
// acknowledged the command without an error, 1 otherwise (within 10 s).
const { io } = require('socket.io-client');

const COMMANDS = ['user:request_connection', 'user:accept_request', 'user:reject_connection', 'user:cancel_connection'];

function fail(message) {
  process.stderr.write(`connection_peer: ${message}\n`);
  process.exit(1);
}

async function signIn(base, username) {
  const reply = await fetch(`${base}/auth/sign-in`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username, password: `${username}-demo-pass` }),
  });
  const body = await reply.json();
  if (!reply.ok || typeof body.token !== 'string') fail(`sign-in of ${username} refused: ${JSON.stringify(body)}`);
  return body.token;
}

async function main() {
  const [base, username, command, otherId] = process.argv.slice(2);
  if (!base || !username || !COMMANDS.includes(command) || !otherId) fail('usage: <base address> <user name> <command> <other user id>');
  setTimeout(() => fail('no acknowledgement within 10 s'), 10000).unref();
  const token = await signIn(base, username);
  const socket = io(base, { transports: ['websocket'], auth: { token }, reconnection: false });
  socket.on('connect_error', (error) => fail(`live channel refused: ${error.message}`));
  socket.on('connect', () => {
    socket.emit(command, otherId, (answer) => {
      process.stdout.write(`${JSON.stringify(answer)}\n`);
      socket.close();
      process.exit(answer && answer.error ? 1 : 0);
    });
  });
}

main().catch((error) => fail(error.stack || String(error)));
