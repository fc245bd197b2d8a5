'use strict';
// The real socket.io server for the live client's tests, on 127.0.0.1 only.
//
// Started as `node server.js [--ping-interval MS] [--ping-timeout MS] [--max-payload BYTES]`.
// It reports on standard output, one JSON object a line with an "event" key:
//   ready {port}                     listening (again after "up")
//   connection {sid, auth, headers, query}
//   client_event {sid, name, args, ack}   a client's event; one that asks for an
//                                    acknowledgement is answered with its own arguments
//                                    unless acknowledgements are withheld
//   ack {tag, values}                a client answered an event sent with "ack"
//   heartbeat {sid}                  a client's pong arrived
//   disconnect {sid, reason}
//   down, error {message}
// and takes commands on standard input, one JSON object a line with a "cmd" key:
//   emit {sid, name, args, ack, tag}  send an event to one client
//   burst {sid, name, count}          send that many events at once, the n-th with
//                                    the one argument n (from 0)
//   silence {sid}                     stop pinging that client (and stop expecting pongs)
//   disconnect {sid}                  disconnect that client from the namespace
//   down                              close the server and every connection
//   up                                listen again on the same port
//   withhold_acks {on}                with on true, leave the acknowledgements clients
//                                    ask for unanswered (for every client, until off)
//   release_acks                      answer the acknowledgements withheld so far, then
//                                    stop withholding; reported as acks {withheld: false}
const http = require('node:http');
const readline = require('node:readline');
const { Server } = require('socket.io');

function numberOption(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? Number(process.argv[index + 1]) : fallback;
}

const serverOptions = {
  transports: ['websocket'],
  pingInterval: numberOption('ping-interval', 25000),
  pingTimeout: numberOption('ping-timeout', 20000),
  maxHttpBufferSize: numberOption('max-payload', 1e6),
};

function report(event, fields = {}) {
  process.stdout.write(`${JSON.stringify({ event, ...fields })}\n`);
}

let port = 0;
let io = null;
let withholdAcks = false;
let withheldAcks = [];
const sockets = new Map();

function refuseMarkedTokens(socket, next) {
  if (socket.handshake.auth && socket.handshake.auth.token === 'refused') {
    const error = new Error('not authorised');
    error.data = { code: 'REFUSED' };
    next(error);
    return;
  }
  next();
}

function onConnection(socket) {
  sockets.set(socket.id, socket);
  report('connection', {
    sid: socket.id,
    auth: socket.handshake.auth,
    headers: socket.handshake.headers,
    query: socket.handshake.query,
  });
  socket.conn.on('heartbeat', () => report('heartbeat', { sid: socket.id }));
  socket.onAny((name, ...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    report('client_event', { sid: socket.id, name, args, ack: ack !== null });
    if (ack && withholdAcks) withheldAcks.push(() => ack(...args));
    else if (ack) ack(...args);
  });
  socket.on('disconnect', (reason) => {
    sockets.delete(socket.id);
    report('disconnect', { sid: socket.id, reason });
  });
}

function up() {
  const httpServer = http.createServer((request, response) => {
    response.writeHead(404);
    response.end();
  });
  io = new Server(httpServer, serverOptions);
  io.use(refuseMarkedTokens);
  io.on('connection', onConnection);
  httpServer.listen(port, '127.0.0.1', () => {
    port = httpServer.address().port;
    report('ready', { port });
  });
}

function down() {
  const closing = io;
  io = null;
  sockets.clear();
  closing.close(() => report('down'));
}

function silence(socket) {
  const connection = socket.conn;
  connection.schedulePing = () => {};
  connection.resetPingTimeout = () => {};
  clearTimeout(connection.pingIntervalTimer);
  clearTimeout(connection.pingTimeoutTimer);
  connection.pingIntervalTimer = null;
  connection.pingTimeoutTimer = null;
}

function emitTo(socket, command) {
  const args = command.args || [];
  if (command.ack) {
    socket.emit(command.name, ...args, (...values) => report('ack', { tag: command.tag, values }));
  } else {
    socket.emit(command.name, ...args);
  }
}

function run(command) {
  if (command.cmd === 'down') return down();
  if (command.cmd === 'up') return up();
  if (command.cmd === 'release_acks') {
    withholdAcks = false;
    const held = withheldAcks;
    withheldAcks = [];
    held.forEach((answer) => answer());
    return report('acks', { withheld: false });
  }
  if (command.cmd === 'withhold_acks') {
    withholdAcks = command.on === true;
    return report('acks', { withheld: withholdAcks });
  }
  const socket = sockets.get(command.sid);
  if (!socket) return report('error', { message: `no client ${command.sid}` });
  if (command.cmd === 'emit') return emitTo(socket, command);
  if (command.cmd === 'burst') {
    for (let n = 0; n < command.count; n += 1) socket.emit(command.name, n);
    return undefined;
  }
  if (command.cmd === 'silence') return silence(socket);
  if (command.cmd === 'disconnect') return socket.disconnect();
  return report('error', { message: `unknown command ${command.cmd}` });
}

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  try {
    run(JSON.parse(line));
  } catch (error) {
    report('error', { message: String(error) });
  }
});
process.stdin.on('end', () => process.exit(0));

up();
