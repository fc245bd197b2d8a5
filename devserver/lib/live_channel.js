'use strict';
const { Server } = require('socket.io');
const { newId, iso } = require('./store');
const { conversationsOf, participantsOf } = require('./conversations');
const { nextOrder } = require('./sequence');
const { connectionStatus } = require('./views');

const MESSAGE_TYPES = [0, 1, 2]; // user, group, match
const MESSAGE_STATUSES = [0, 1, 2, 3]; // sent, delivered, read, deleted

function userRoom(userId) {
  return `user:${userId}`;
}

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// A client command's outcome is acknowledged with one map: what was done, or {"error": CODE}.
class CommandError extends Error {
  constructor(code) {
    super(code);
    this.code = code;
  }
}

// The service's live event channel: a socket.io server (WebSocket transport
// only) on the stand-in's own HTTP server. A connection is admitted with a
// session token from sign-in or sign-up in its handshake auth {"token"}; every
// socket joins the room of its user, so events reach all of a user's devices.
// Handshakes, received events, disconnections and the acknowledgements of
// test-driven emits go to `log` in the order they happen.
class LiveChannel {
  constructor(httpServer, app) {
    this.app = app;
    this.log = [];
    // While held, new handshakes wait (neither admitted nor refused) until released.
    this.held = false;
    this.waiting = [];
    this.io = new Server(httpServer, { transports: ['websocket'], serveClient: false });
    this.io.use((socket, next) => this.admit(socket, next));
    this.io.on('connection', (socket) => this.onConnection(socket));
  }

  admit(socket, next) {
    if (this.held) {
      this.waiting.push(() => this.admit(socket, next));
      return;
    }
    const { auth, headers, query } = socket.handshake;
    const userId = this.sessionUser(auth && auth.token);
    if (!userId) {
      const code = auth && auth.token ? 'INVALID_TOKEN' : 'MISSING_TOKEN';
      this.record({ kind: 'refused', error: code, auth, headers, query });
      next(Object.assign(new Error(code), { data: { message: code, statusCode: 401 } }));
      return;
    }
    socket.data.userId = userId;
    this.record({ kind: 'connect', socket: socket.id, user: userId, auth, headers, query });
    next();
  }

  // Only full sessions open the channel: a password-reset token does not.
  sessionUser(token) {
    if (typeof token !== 'string') return null;
    const session = this.app.store.sessions.get(token);
    if (!session || session.scope !== 'session') return null;
    return this.app.store.users.some((u) => u._id === session.userId) ? session.userId : null;
  }

  onConnection(socket) {
    const user = socket.data.userId;
    socket.join(userRoom(user));
    socket.onAny((name, ...args) => {
      const reply = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      this.record({ kind: 'event', socket: socket.id, user, name, args, ack: reply !== null });
      this.handle(socket, name, args, reply);
    });
    socket.on('disconnect', (reason) => this.record({ kind: 'disconnect', socket: socket.id, user, reason }));
  }

  handle(socket, name, args, reply) {
    const command = this.commands()[name];
    if (!command) return;
    let outcome;
    try {
      outcome = command(socket, ...args);
    } catch (error) {
      if (!(error instanceof CommandError)) process.stderr.write(`devserver: ${error.stack || error}\n`);
      outcome = { error: error instanceof CommandError ? error.code : 'INTERNAL_SERVER_ERROR' };
    }
    if (reply) reply(outcome);
  }

  commands() {
    return {
      'chat:message': (socket, message) => this.sendMessage(socket, message),
      'chat:update_recipient_status': (socket, update) => this.updateRecipientStatus(socket, update),
      'notification:delete': (socket, id) => this.deleteNotification(socket, id),
      'user:read_all_notifications': (socket) => this.readAllNotifications(socket),
      'user:request_connection': (socket, receiver) => this.requestConnection(socket, receiver),
      'user:accept_request': (socket, sender) => this.answerRequest(socket, sender, true),
      'user:reject_connection': (socket, sender) => this.answerRequest(socket, sender, false),
      'user:cancel_connection': (socket, receiver) => this.cancelRequest(socket, receiver),
    };
  }

  // The user asks another user for a connection. Both parties hear of the
  // request; the receiver also gets an in-app notification named after the sender.
  requestConnection(socket, receiverId) {
    const store = this.app.store;
    const sender = store.users.find((u) => u._id === socket.data.userId);
    const receiver = store.users.find((u) => u._id === receiverId);
    if (!receiver) throw new CommandError('USER_NOT_FOUND');
    if (receiver._id === sender._id) throw new CommandError('SELF_REQUEST');
    if (connectionStatus(store, sender, receiver) === 3) throw new CommandError('ALREADY_CONNECTED');
    if (this.pendingRequest(sender._id, receiver._id) || this.pendingRequest(receiver._id, sender._id)) throw new CommandError('REQUEST_EXISTS');
    const now = iso(Date.now());
    const request = { _id: newId(), sender: sender._id, receiver: receiver._id, status: 0, createdAt: now, updatedAt: now };
    store.requests.push(request);
    const notification = { _id: newId(), user: receiver._id, type: 1, title: sender.name, thumb: sender.thumb, sender: sender._id, path: sender._id, read: false, date: now };
    store.notifications.push(notification);
    this.io.to([userRoom(sender._id), userRoom(receiver._id)]).emit('user:new_request_connection', request);
    this.io.to(userRoom(receiver._id)).emit('notification:standart_notification', notification);
    return request;
  }

  // The receiver of a pending request accepts (a friendship is made) or rejects it.
  answerRequest(socket, senderId, accepted) {
    const store = this.app.store;
    const receiverId = socket.data.userId;
    const request = this.pendingRequest(senderId, receiverId);
    if (!request) throw new CommandError('REQUEST_NOT_FOUND');
    request.status = accepted ? 1 : 2;
    request.updatedAt = iso(Date.now());
    this.dropRequestNotification(receiverId, senderId);
    const rooms = [userRoom(senderId), userRoom(receiverId)];
    if (!accepted) {
      this.io.to(rooms).emit('user:connection_rejected', request);
      return request;
    }
    const friendship = { _id: newId(), user1: senderId, user2: receiverId, status: 0, createdAt: request.updatedAt };
    store.friendships.push(friendship);
    const connection = { friendship, request };
    this.io.to(rooms).emit('user:request_accepted', connection);
    return connection;
  }

  // The sender withdraws a pending request.
  cancelRequest(socket, receiverId) {
    const senderId = socket.data.userId;
    const request = this.pendingRequest(senderId, receiverId);
    if (!request) throw new CommandError('REQUEST_NOT_FOUND');
    request.status = 2;
    request.updatedAt = iso(Date.now());
    this.dropRequestNotification(receiverId, senderId);
    this.io.to([userRoom(senderId), userRoom(receiverId)]).emit('user:connection_canceled', request);
    return request;
  }

  pendingRequest(senderId, receiverId) {
    return this.app.store.requests.find((r) => r.status === 0 && r.sender === senderId && r.receiver === receiverId);
  }

  dropRequestNotification(userId, senderId) {
    const store = this.app.store;
    store.notifications = store.notifications.filter((n) => !(n.user === userId && n.type === 1 && n.sender === senderId));
  }

  // Stores the message under a new id, answers the sender with
  // "chat:sended_message" and hands the message to the conversation's other
  // sockets. A message id that the sender already sent is not stored twice:
  // the answer then names the message stored the first time.
  sendMessage(socket, message) {
    const store = this.app.store;
    const user = socket.data.userId;
    if (!isObject(message)) throw new CommandError('INVALID_MESSAGE');
    const { id, conversation, content, type } = message;
    if (typeof id !== 'string' || id === '' || typeof conversation !== 'string' || typeof content !== 'string') throw new CommandError('INVALID_MESSAGE');
    if (!MESSAGE_TYPES.includes(type)) throw new CommandError('INVALID_MESSAGE_TYPE');
    if (!conversationsOf(store, user).has(conversation)) throw new CommandError('NOT_IN_CONVERSATION');

    const key = `${user}:${id}`;
    let stored = store.messages.find((m) => m.id === store.sentMessageIds.get(key));
    if (!stored) {
      stored = { id: newId(), status: 0, content, type, conversation, creator: user, date: iso(Date.now()), updatedAt: null };
      store.messages.push(stored);
      store.sentMessageIds.set(key, stored.id);
      const rooms = participantsOf(store, conversation).map(userRoom);
      this.io.to(rooms).except(socket.id).emit('chat:message', stored);
    }
    socket.emit('chat:sended_message', { uid: id, message: { id: stored.id, date: stored.date } });
    return { uid: id, message: stored };
  }

  // A reader marks a message of someone else; its creator's sockets hear of it.
  updateRecipientStatus(socket, update) {
    const store = this.app.store;
    const user = socket.data.userId;
    if (!isObject(update) || !MESSAGE_STATUSES.includes(update.status)) throw new CommandError('INVALID_STATUS');
    const message = store.messages.find((m) => m.id === update.id);
    if (!message || !conversationsOf(store, user).has(message.conversation)) throw new CommandError('MESSAGE_NOT_FOUND');
    if (message.creator === user) throw new CommandError('OWN_MESSAGE');
    message.status = update.status;
    message.updatedAt = iso(Date.now());
    this.io.to(userRoom(message.creator)).emit('chat:message_recipient_update', { id: message.id, status: message.status });
    return { id: message.id, status: message.status };
  }

  // Removes one of the user's notifications; the user's other sockets hear "notification:deleted".
  deleteNotification(socket, id) {
    const store = this.app.store;
    const user = socket.data.userId;
    const at = store.notifications.findIndex((n) => n._id === id && n.user === user);
    if (at < 0) throw new CommandError('NOTIFICATION_NOT_FOUND');
    store.notifications.splice(at, 1);
    socket.to(userRoom(user)).emit('notification:deleted', id);
    return { deleted: id };
  }

  // Marks every notification of the user read and tells all of the user's sockets.
  readAllNotifications(socket) {
    const user = socket.data.userId;
    const unread = this.app.store.notifications.filter((n) => n.user === user && !n.read);
    for (const n of unread) n.read = true;
    this.io.to(userRoom(user)).emit('user:read_notification', { read: unread.length });
    return { read: unread.length };
  }

  // The sockets one target names: {"socket": id}, {"user": id}, or every socket when neither is given.
  socketsOf({ socket, user } = {}) {
    const all = [...this.io.of('/').sockets.values()];
    if (socket !== undefined) return all.filter((s) => s.id === socket);
    if (user !== undefined) return all.filter((s) => s.data.userId === user);
    return all;
  }

  // Sends a server event to each target socket. With `tag`, asks every socket
  // for an acknowledgement and logs each answer as {"kind": "ack", tag, ...}.
  emitTo(target, event, args, tag) {
    const sockets = this.socketsOf(target);
    for (const socket of sockets) {
      if (tag === undefined) {
        socket.emit(event, ...args);
        continue;
      }
      socket.emit(event, ...args, (...values) => {
        this.record({ kind: 'ack', tag, socket: socket.id, user: socket.data.userId, event, values });
      });
    }
    return sockets.map((s) => s.id);
  }

  // Ends the target sockets' sessions: a namespace DISCONNECT, or with
  // `transport` a dropped connection, which a client takes as a loss and reconnects after.
  disconnect(target, { transport = false } = {}) {
    const sockets = this.socketsOf(target);
    for (const socket of sockets) {
      if (transport) socket.conn.close();
      else socket.disconnect(true);
    }
    return sockets.map((s) => s.id);
  }

  connectedSockets() {
    return this.socketsOf().map((s) => ({ socket: s.id, user: s.data.userId }));
  }

  record(entry) {
    if (this.app.testRoutes) this.log.push({ at: iso(Date.now()), order: nextOrder(), ...entry });
  }

  clearLog() {
    this.log = [];
  }

  // After the data is seeded again no session is valid, so no socket may stay.
  // Holds new handshakes back, or lets the held ones and every later one through.
  hold(held) {
    this.held = held;
    if (held) return;
    const waiting = this.waiting;
    this.waiting = [];
    for (const admitLater of waiting) admitLater();
  }

  reset() {
    this.hold(false);
    this.disconnect();
    this.clearLog();
  }

  close(callback) {
    this.io.close(callback);
  }
}

module.exports = { LiveChannel };
