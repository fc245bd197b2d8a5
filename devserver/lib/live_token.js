'use strict';
const crypto = require('crypto');

// A LiveKit access token (HS256 JWT) for the development key pair that
// `livekit-server --dev` accepts, so a local LiveKit server can admit the room.
const API_KEY = process.env.LIVEKIT_API_KEY || 'devkey';
const API_SECRET = process.env.LIVEKIT_API_SECRET || 'secret';

function base64url(value) {
  return Buffer.from(typeof value === 'string' ? value : JSON.stringify(value)).toString('base64url');
}

function liveRoomToken(user, room, { audio, video }) {
  const now = Math.floor(Date.now() / 1000);
  const claims = {
    iss: API_KEY,
    sub: user._id,
    name: user.name,
    nbf: now,
    exp: now + 6 * 3600,
    video: { room, roomJoin: true, canPublish: Boolean(audio || video), canSubscribe: true },
  };
  const unsigned = `${base64url({ alg: 'HS256', typ: 'JWT' })}.${base64url(claims)}`;
  const signature = crypto.createHmac('sha256', API_SECRET).update(unsigned).digest('base64url');
  return `${unsigned}.${signature}`;
}

module.exports = { liveRoomToken };
