'use strict';
// A small LiveKit-compatible room server for the room tests, on loopback only.
// It speaks the signalling protocol of livekit-client's two-connection mode
// over a WebSocket ("/rtc"), checks each token with livekit-server-sdk and
// answers the client's WebRTC with werift: the client publishes into its
// publisher connection, and every track one participant publishes is
// forwarded into the subscriber connection of every other participant.
//
//   node livekit_peer.js [api key] [api secret]
//
// Every line on stdout is JSON: {"listening": port} once ready, then
// {"joined": {...}}, {"left": {...}}, {"published": {...}}, {"muted": {...}},
// {"forwarding": {...}} and {"error": text}. Every line on stdin is a JSON
// command:
//   {"endRoom": room}                        the server ends the room;
//   {"addParticipant": {room, identity, name}} a participant without media joins;
//   {"removeParticipant": {room, identity}}   that participant leaves;
//   {"refuse": identity}                     every join of that user is refused;
//   {"admit": identity}                      that user's joins are checked again.
const http = require('http');
const readline = require('readline');
const { WebSocketServer } = require('ws');
const { TokenVerifier } = require('livekit-server-sdk');
const werift = require('werift');
const protocol = require('@livekit/protocol');

const {
  SignalRequest, SignalResponse, JoinResponse, ParticipantInfo, ParticipantInfo_State, ParticipantPermission,
  ParticipantUpdate, Room, ServerInfo, ServerInfo_Edition, SessionDescription, TrickleRequest, TrackInfo,
  TrackPublishedResponse, TrackType, TrackSource, LeaveRequest, LeaveRequest_Action, DisconnectReason,
  SignalTarget, Pong,
} = protocol;

const [apiKey = 'devkey', apiSecret = 'secret'] = process.argv.slice(2);
const LOOPBACK = '127.0.0.1';
const SERVER_VERSION = '1.9.0';
const print = (line) => process.stdout.write(JSON.stringify(line) + '\n');

let nextId = 1;
const newSid = (prefix) => `${prefix}_${(nextId++).toString(36).padStart(6, '0')}`;
const rooms = new Map(); // room name -> { info: Room, participants: Map<identity, Participant> }
const refusedIdentities = new Set();

function roomNamed(name) {
  if (!rooms.has(name)) {
    const nowMs = BigInt(Date.now());
    rooms.set(name, withMembership({
      info: new Room({ sid: newSid('RM'), name, creationTime: nowMs / 1000n, creationTimeMs: nowMs }),
      participants: new Map(),
    }));
  }
  return rooms.get(name);
}

function rtcConfig() {
  return {
    iceInterfaceAddresses: { udp4: LOOPBACK },
    iceAdditionalHostAddresses: [LOOPBACK],
    iceUseIpv6: false,
    iceUseTcp: false,
    codecs: {
      audio: [new werift.RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2, payloadType: 111 })],
      video: [new werift.RTCRtpCodecParameters({
        mimeType: 'video/VP8', clockRate: 90000, payloadType: 96,
        rtcpFeedback: [werift.useNACK(), werift.usePLI()],
      })],
    },
    // A simulcast camera names its layers in these extensions.
    headerExtensions: { video: [werift.useSdesMid(), werift.useSdesRTPStreamId(), werift.useRepairedRtpStreamId()] },
  };
}

// Only loopback candidates are offered and taken.
const isLoopback = (candidate) => typeof candidate === 'string' && candidate.includes(` ${LOOPBACK} `);
const loopbackOnly = (sdp) => sdp.split('\r\n').filter((line) => !line.startsWith('a=candidate:') || isLoopback(line)).join('\r\n');

class Participant {
  constructor(room, claims, socket, query) {
    this.room = room;
    this.socket = socket;
    this.query = query;
    this.info = new ParticipantInfo({
      sid: newSid('PA'),
      identity: claims.sub || '',
      name: claims.name || '',
      state: ParticipantInfo_State.ACTIVE,
      joinedAt: BigInt(Math.floor(Date.now() / 1000)),
      joinedAtMs: BigInt(Date.now()),
      metadata: claims.metadata || '',
      version: 1,
      permission: new ParticipantPermission({
        canSubscribe: claims.video?.canSubscribe !== false,
        canPublish: claims.video?.canPublish !== false,
        canPublishData: claims.video?.canPublishData !== false,
      }),
    });
    this.pending = new Map(); // client track id -> TrackInfo awaiting its media
    this.forwarded = new Map(); // track sid -> werift track carrying its media
    this.subscribed = new Set(); // track sids this participant's subscriber carries
    this.publisher = socket ? this.makePublisher() : null;
    this.subscriber = null;
    this.subscriberBusy = false;
    this.subscriberAgain = false;
    this.offerId = 0;
    this.answered = null; // resolves the subscriber offer in flight
  }

  send(message) {
    if (this.socket && this.socket.readyState === this.socket.OPEN) {
      this.socket.send(new SignalResponse({ message }).toBinary());
    }
  }

  makePublisher() {
    const pc = new werift.RTCPeerConnection(rtcConfig());
    pc.onIceCandidate.subscribe((candidate) => this.trickle(candidate, SignalTarget.PUBLISHER));
    pc.onTrack.subscribe((track) => this.receive(track));
    return pc;
  }

  trickle(candidate, target) {
    if (!candidate || !isLoopback(candidate.candidate)) return;
    const candidateInit = JSON.stringify({ candidate: candidate.candidate, sdpMid: candidate.sdpMid, sdpMLineIndex: candidate.sdpMLineIndex });
    this.send({ case: 'trickle', value: new TrickleRequest({ candidateInit, target }) });
  }

  // The media of a published track arrives; it takes the first waiting
  // track of its kind, since one participant rarely publishes two at once.
  receive(track) {
    const type = track.kind === 'video' ? TrackType.VIDEO : TrackType.AUDIO;
    const published = this.info.tracks.find((t) => t.type === type && !this.forwarded.has(t.sid));
    if (!published) return;
    this.forwarded.set(published.sid, track);
    print({ forwarding: { room: this.room.info.name, identity: this.info.identity, trackSid: published.sid, kind: track.kind } });
    for (const other of this.room.participants.values()) {
      if (other !== this) other.resubscribe().catch((error) => print({ error: `subscribe: ${error.message}` }));
    }
  }

  // A new subscriber of a video needs a key frame to start decoding.
  requestKeyFrame(track) {
    if (track.kind !== 'video' || !this.publisher) return;
    const transceiver = this.publisher.getTransceivers().find((t) => t.receiver.tracks.includes(track));
    if (!transceiver) return;
    for (const delay of [500, 1500, 3000]) {
      setTimeout(() => transceiver.receiver.sendRtcpPLI(track.ssrc).catch(() => {}), delay);
    }
  }

  async answer(offer) {
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    const sdp = loopbackOnly(this.publisher.localDescription.sdp);
    this.send({ case: 'answer', value: new SessionDescription({ type: 'answer', sdp, id: offer.id }) });
  }

  // Offers this participant every other participant's forwarded media.
  async resubscribe() {
    if (!this.socket) return;
    if (this.subscriberBusy) { this.subscriberAgain = true; return; }
    this.subscriberBusy = true;
    try {
      do {
        this.subscriberAgain = false;
        await this.offerMissingTracks();
      } while (this.subscriberAgain);
    } finally {
      this.subscriberBusy = false;
    }
  }

  async offerMissingTracks() {
    const missing = [];
    for (const other of this.room.participants.values()) {
      if (other === this) continue;
      for (const [trackSid, source] of other.forwarded) {
        if (!this.subscribed.has(trackSid)) missing.push({ other, trackSid, source });
      }
    }
    if (missing.length === 0) return;
    if (!this.subscriber) {
      this.subscriber = new werift.RTCPeerConnection(rtcConfig());
      this.subscriber.onIceCandidate.subscribe((candidate) => this.trickle(candidate, SignalTarget.SUBSCRIBER));
      this.subscriber.createDataChannel('_reliable');
    }
    for (const { other, trackSid, source } of missing) {
      // The client finds the publication by the stream id "<participant sid>|<track sid>".
      const local = new werift.MediaStreamTrack({ kind: source.kind, id: trackSid });
      const transceiver = this.subscriber.addTransceiver(local, { direction: 'sendonly' });
      transceiver.sender.streamId = `${other.info.sid}|${trackSid}`;
      source.onReceiveRtp.subscribe((rtp) => local.writeRtp(rtp));
      this.subscribed.add(trackSid);
      other.requestKeyFrame(source);
    }
    const offer = await this.subscriber.createOffer();
    await this.subscriber.setLocalDescription(offer);
    const sdp = loopbackOnly(this.subscriber.localDescription.sdp);
    this.offerId += 1;
    this.send({ case: 'offer', value: new SessionDescription({ type: 'offer', sdp, id: this.offerId }) });
    await new Promise((resolve) => { this.answered = resolve; });
  }

  async onAnswer(answer) {
    if (!this.subscriber) return;
    await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
    const answered = this.answered;
    this.answered = null;
    if (answered) answered();
  }

  addTrack(request) {
    const track = new TrackInfo({
      sid: newSid('TR'),
      type: request.type,
      name: request.name,
      source: request.source,
      muted: request.muted,
      width: request.width,
      height: request.height,
      disableDtx: request.disableDtx,
      stereo: request.stereo,
      mimeType: request.type === TrackType.VIDEO ? 'video/VP8' : 'audio/opus',
      stream: request.stream,
    });
    this.info.tracks.push(track);
    this.info.version += 1;
    this.send({ case: 'trackPublished', value: new TrackPublishedResponse({ cid: request.cid, track }) });
    print({ published: { room: this.room.info.name, identity: this.info.identity, trackSid: track.sid, source: TrackSource[request.source], name: request.name } });
    this.room.broadcast(this);
  }

  mute({ sid, muted }) {
    const track = this.info.tracks.find((t) => t.sid === sid);
    if (!track) return;
    track.muted = muted;
    this.info.version += 1;
    print({ muted: { room: this.room.info.name, identity: this.info.identity, trackSid: sid, muted } });
    this.room.broadcast(this);
  }

  onTrickle({ candidateInit, target }) {
    let candidate;
    try { candidate = JSON.parse(candidateInit); } catch { return; }
    if (!isLoopback(candidate.candidate)) return;
    const pc = target === SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
    if (pc) pc.addIceCandidate(candidate).catch((error) => print({ error: `candidate: ${error.message}` }));
  }

  onPing(request) {
    const timestamp = request.message.case === 'pingReq' ? request.message.value.timestamp : request.message.value;
    if (request.message.case === 'pingReq') {
      this.send({ case: 'pongResp', value: new Pong({ lastPingTimestamp: timestamp, timestamp: BigInt(Date.now()) }) });
    } else {
      this.send({ case: 'pong', value: BigInt(Date.now()) });
    }
  }

  handle(request) {
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer': return this.answer(value);
      case 'answer': return this.onAnswer(value);
      case 'trickle': return this.onTrickle(value);
      case 'addTrack': return this.addTrack(value);
      case 'mute': return this.mute(value);
      case 'leave': return this.room.remove(this, DisconnectReason.CLIENT_INITIATED);
      case 'ping':
      case 'pingReq': return this.onPing(request);
      default: return undefined;
    }
  }

  close() {
    for (const pc of [this.publisher, this.subscriber]) if (pc) pc.close().catch(() => {});
    if (this.socket) this.socket.close();
  }
}

function withMembership(room) {
  room.broadcast = (changed) => {
    const update = new ParticipantUpdate({ participants: [changed.info] });
    for (const other of room.participants.values()) if (other !== changed) other.send({ case: 'update', value: update });
  };
  room.remove = (participant, reason) => {
    if (room.participants.get(participant.info.identity) !== participant) return;
    room.participants.delete(participant.info.identity);
    participant.info.state = ParticipantInfo_State.DISCONNECTED;
    participant.info.disconnectReason = reason;
    room.broadcast(participant);
    participant.close();
    print({ left: { room: room.info.name, identity: participant.info.identity, reason: DisconnectReason[reason] } });
  };
  room.end = () => {
    const leave = new LeaveRequest({ canReconnect: false, reason: DisconnectReason.ROOM_DELETED, action: LeaveRequest_Action.DISCONNECT });
    for (const participant of Array.from(room.participants.values())) {
      participant.send({ case: 'leave', value: leave });
      room.participants.delete(participant.info.identity);
      participant.close();
    }
    rooms.delete(room.info.name);
    print({ ended: room.info.name });
  };
  return room;
}

function joinResponse(room, participant) {
  room.info.numParticipants = room.participants.size;
  return new JoinResponse({
    room: room.info,
    participant: participant.info,
    otherParticipants: Array.from(room.participants.values()).filter((p) => p !== participant).map((p) => p.info),
    serverVersion: SERVER_VERSION,
    serverInfo: new ServerInfo({ edition: ServerInfo_Edition.Standard, version: SERVER_VERSION, protocol: 16 }),
    subscriberPrimary: false,
    pingTimeout: 15,
    pingInterval: 5,
  });
}

// The token's claims, or why it is refused.
async function claimsOf(token) {
  let claims;
  try {
    claims = await new TokenVerifier(apiKey, apiSecret).verify(token || '');
  } catch (error) {
    return { refused: `refused token: ${error.message}` };
  }
  if (!claims.video || !claims.video.roomJoin || !claims.video.room) return { refused: 'refused token: no room grant' };
  if (refusedIdentities.has(claims.sub)) return { refused: `refused join: ${claims.sub} is turned away` };
  return { claims };
}

async function admit(socket, query) {
  const { claims, refused } = await claimsOf(query.access_token);
  if (refused) {
    print({ error: refused });
    socket.close(4001, refused);
    return;
  }
  const room = roomNamed(claims.video.room);
  const previous = room.participants.get(claims.sub);
  if (previous) room.remove(previous, DisconnectReason.DUPLICATE_IDENTITY);
  const participant = new Participant(room, claims, socket, query);
  room.participants.set(participant.info.identity, participant);
  participant.send({ case: 'join', value: joinResponse(room, participant) });
  room.broadcast(participant);
  print({ joined: { room: room.info.name, identity: participant.info.identity, name: participant.info.name, canPublish: participant.info.permission.canPublish, query } });
  participant.resubscribe().catch((error) => print({ error: `subscribe: ${error.message}` }));

  socket.on('message', (data) => {
    let request;
    try {
      request = SignalRequest.fromBinary(new Uint8Array(data));
    } catch (error) {
      print({ error: `unreadable request: ${error.message}` });
      return;
    }
    Promise.resolve(participant.handle(request)).catch((error) => print({ error: `${request.message.case}: ${error.message}` }));
  });
  socket.on('close', () => room.remove(participant, DisconnectReason.CLIENT_INITIATED));
}

// A participant that publishes nothing and has no connection of its own.
function addQuietParticipant({ room: name, identity, name: displayName }) {
  const room = roomNamed(name);
  const participant = new Participant(room, { sub: identity, name: displayName, video: { canPublish: false } }, null, {});
  room.participants.set(identity, participant);
  room.broadcast(participant);
  print({ joined: { room: name, identity, name: displayName, quiet: true } });
}

function command(line) {
  let order;
  try { order = JSON.parse(line); } catch (error) { print({ error: `unreadable command: ${error.message}` }); return; }
  if (order.endRoom !== undefined) {
    const room = rooms.get(order.endRoom);
    if (room) room.end();
  } else if (order.addParticipant) {
    addQuietParticipant(order.addParticipant);
  } else if (order.removeParticipant) {
    const room = rooms.get(order.removeParticipant.room);
    const participant = room && room.participants.get(order.removeParticipant.identity);
    if (participant) room.remove(participant, DisconnectReason.CLIENT_INITIATED);
  } else if (order.refuse !== undefined) {
    refusedIdentities.add(order.refuse);
  } else if (order.admit !== undefined) {
    refusedIdentities.delete(order.admit);
  } else {
    print({ error: `unknown command: ${line}` });
  }
}

// The client probes the address before it connects, and asks "/rtc/validate"
// why a connection failed.
const server = http.createServer(async (request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const { refused } = url.pathname.endsWith('/validate') ? await claimsOf(url.searchParams.get('access_token')) : {};
  response.writeHead(refused ? 401 : 200, { 'content-type': 'text/plain', 'access-control-allow-origin': '*' });
  response.end(refused || 'success');
});
const sockets = new WebSocketServer({ noServer: true });
server.on('upgrade', (request, socket, head) => {
  const url = new URL(request.url, 'http://localhost');
  if (!url.pathname.endsWith('/rtc')) { socket.destroy(); return; }
  sockets.handleUpgrade(request, socket, head, (ws) => admit(ws, Object.fromEntries(url.searchParams)));
});
server.listen(0, LOOPBACK, () => print({ listening: server.address().port }));

readline.createInterface({ input: process.stdin }).on('line', command).on('close', () => {
  for (const room of Array.from(rooms.values())) for (const p of room.participants.values()) p.close();
  server.close();
  process.exit(0);
});
