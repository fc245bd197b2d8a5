'use strict';
const crypto = require('crypto');
const { hashPassword } = require('./passwords');
const { GAMES } = require('./catalogue');

// The demo accounts (also listed in README.md).
const DEMO_USERS = [
  { key: 'ana', name: 'Ana Torres', email: 'ana@quorvane.test', password: 'ana-demo-pass', platforms: [4, 187, 7], availability: 0 },
  { key: 'bruno', name: 'Bruno Silva', email: 'bruno@quorvane.test', password: 'bruno-demo-pass', platforms: [4, 18], availability: 0 },
  { key: 'carla', name: 'Carla Méndez', email: 'carla@quorvane.test', password: 'carla-demo-pass', platforms: [187, 186], availability: 1 },
  { key: 'diego', name: 'Diego Ramos', email: 'diego@quorvane.test', password: 'diego-demo-pass', platforms: [7, 4], availability: 2 },
  { key: 'elena', name: 'Elena Vidal', email: 'elena@quorvane.test', password: 'elena-demo-pass', platforms: [1, 21, 14], availability: 0 },
];

let counter = 0;
// Ids look like the service's: 24 hexadecimal digits.
function newId() {
  counter += 1;
  return crypto.randomBytes(8).toString('hex') + counter.toString(16).padStart(8, '0');
}

function randomToken(bytes = 24) {
  return crypto.randomBytes(bytes).toString('base64url');
}

// A LAN setup key in the VPN's own form: an upper-case UUID.
function newSetupKey() {
  return crypto.randomUUID().toUpperCase();
}

const HOUR = 3600 * 1000;

function iso(ms) {
  return new Date(ms).toISOString();
}

// Hashed once per process: scrypt is slow on purpose, and tests reseed often.
let demoHashes = null;
function demoPasswordHash(demo) {
  if (!demoHashes) demoHashes = new Map(DEMO_USERS.map((d) => [d.key, hashPassword(d.password)]));
  return demoHashes.get(demo.key);
}

function createStore() {
  const now = Date.now();
  const store = {
    users: [],
    sessions: new Map(), // token -> { userId, scope: 'session' | 'reset' }
    games: [],
    matches: [],
    friendships: [],
    requests: [],
    messages: [],
    sentMessageIds: new Map(), // "sender id:client's message id" -> stored message id, so a resend is stored once
    notifications: [],
    reports: [],
    bugReports: [],
    uploads: new Map(), // name -> { contentType, content }
  };

  for (const demo of DEMO_USERS) {
    const id = newId();
    store.users.push({
      _id: id,
      name: demo.name,
      username: demo.key,
      email: demo.email,
      passwordHash: demoPasswordHash(demo),
      platforms: demo.platforms,
      image: `/media/avatars/${demo.key}.png`,
      thumb: `/media/avatars/${demo.key}-thumb.png`,
      notifications: 0,
      availability: demo.availability,
      subscription_status: 0,
    });
  }
  const [ana, bruno, carla, diego, elena] = store.users;

  for (const game of GAMES.slice(0, 10)) store.games.push(gameRecord(game));

  const friendship = (a, b, created) => {
    const record = { _id: newId(), user1: a._id, user2: b._id, status: 0, createdAt: iso(created) };
    store.friendships.push(record);
    return record;
  };
  const anaBruno = friendship(ana, bruno, now - 30 * 24 * HOUR);
  friendship(ana, carla, now - 10 * 24 * HOUR);
  friendship(bruno, carla, now - 5 * 24 * HOUR);
  store.requests.push({ _id: newId(), sender: diego._id, receiver: ana._id, status: 0, createdAt: iso(now - 2 * HOUR), updatedAt: iso(now - 2 * HOUR) });

  const match = (owner, game, platform, offsetHours, extra = {}) => {
    const record = {
      _id: newId(),
      game: game._id,
      platform,
      date: iso(now + offsetHours * HOUR),
      user: owner._id,
      inviteds: [],
      title: `${game.name} night`,
      description: `Casual ${game.name} session, all welcome.`,
      duration: 60,
      joined: [owner._id],
      private: false,
      status: 0,
      createdAt: iso(now - 24 * HOUR),
      lanEnabled: false,
      blockedUsers: [],
      updatedAt: iso(now - 24 * HOUR),
      setupKey: newSetupKey(),
      ...extra,
    };
    store.matches.push(record);
    return record;
  };
  const [gta, portal2, rdr2, witcher, , , destiny, rocket] = store.games;
  const m1 = match(ana, gta, 4, 24, { joined: [ana._id, bruno._id], lanEnabled: true });
  match(ana, rocket, 187, 48, { inviteds: [carla._id] });
  match(bruno, portal2, 4, 6, { joined: [bruno._id, ana._id] });
  match(carla, destiny, 187, 72, { private: true, inviteds: [ana._id] });
  match(bruno, rdr2, 18, -2, { status: 1, joined: [bruno._id, carla._id] });
  match(diego, witcher, 7, 96);

  seedXboxPlayer(store, { elena, bruno, diego }, match);

  const message = (conversation, creator, content, minutesAgo, type, status = 2) => {
    store.messages.push({ id: newId(), status, content, type, conversation, creator: creator._id, date: iso(now - minutesAgo * 60000), updatedAt: null });
  };
  message(anaBruno._id, bruno, 'Hey Ana, up for GTA tomorrow?', 120, 0);
  message(anaBruno._id, ana, 'Sure! I created the match.', 110, 0);
  message(anaBruno._id, bruno, 'Joined. See you there.', 100, 0, 0);
  message(m1._id, bruno, 'Who brings the snacks?', 60, 2);
  message(m1._id, ana, '@bruno you do!', 55, 2);

  const notification = (user, type, title, sender, path, hoursAgo, read = false) => {
    store.notifications.push({ _id: newId(), user: user._id, type, title, thumb: sender ? sender.thumb : null, sender: sender ? sender._id : null, path, read, date: iso(now - hoursAgo * HOUR) });
  };
  notification(ana, 0, 'Welcome to Quorvane!', null, '/home-user', 48, true);
  notification(ana, 1, diego.name, diego, diego._id, 2);
  notification(ana, 2, store.matches[3].title, carla, store.matches[3]._id, 1);

  return store;
}

// Elena plays on Xbox One, mobile and Xbox 360, where nobody else plays: a full
// Xbox One carousel (more games than one page) with one game of 24 public
// matches (more than one game-page page), one mobile game with a single match,
// an Xbox 360 game whose only match is running (no waiting match), and more
// matches of her own than one page of her match list.
function seedXboxPlayer(store, { elena, bruno, diego }, match) {
  const game = (name) => {
    let record = store.games.find((g) => g.name === name);
    if (!record) {
      record = gameRecord(GAMES.find((g) => g.name === name));
      store.games.push(record);
    }
    return record;
  };
  const xboxOne = ['Grand Theft Auto V', 'Red Dead Redemption 2', 'The Witcher 3: Wild Hunt', 'Destiny 2', 'Rocket League',
    'Fallout 4', 'Cyberpunk 2077', 'Apex Legends', 'Fortnite Battle Royale', 'Terraria', 'Minecraft', 'The Elder Scrolls V: Skyrim'];
  xboxOne.forEach((name, i) => match(elena, game(name), 1, 30 + i * 5, { title: `${name} with Elena` }));
  match(elena, game('Apex Legends'), 1, 100, { title: 'Apex ranked', description: '' });
  match(elena, game('Apex Legends'), 1, 110, { title: 'Apex casual' });
  for (let i = 0; i < 23; i += 1) match(diego, game('Minecraft'), 1, 200 + i, { title: `Minecraft build ${i + 1}` });
  match(elena, game('Terraria'), 21, 20, { title: 'Terraria on the go' });
  match(bruno, game('Portal'), 14, -1, { status: 1, joined: [bruno._id, elena._id], title: 'Portal speedrun' });
  match(bruno, game('Rocket League'), 1, 150, { joined: [bruno._id, elena._id], title: 'Rocket League with Bruno' });
}

function gameRecord(game) {
  return {
    _id: newId(),
    name: game.name,
    slug: game.slug,
    gameId: game.gameId,
    background: `/media/${game.image}`,
    screenshots: [`/media/screenshots/${game.image.slice(6)}`],
    description: `${game.name} is one of the games that Quorvane players meet in.`,
    platforms: game.platforms,
  };
}

module.exports = { createStore, gameRecord, newId, randomToken, newSetupKey, iso, DEMO_USERS };
