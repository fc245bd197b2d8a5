'use strict';
// The voice and video room's page: drives livekit-client for the application
// through the web channel's "bridge" object. Commands arrive as
// bridge.command(id, name, argsJson) and are answered with
// bridge.reply(id, ok, payloadJson); the page reports snapshots, devices,
// events, audio bands and chosen devices it lacks through
// bridge.report(kind, payloadJson).
(function () {
  const LK = window.LivekitClient;
  const BAND_INTERVAL_MS = 50; // at most 20 reports a second
  const BANDS = 5;
  let bridge = null;
  let room = null;
  let roomOptions = {};
  const localTracks = new Map(); // browser track id -> LocalTrack
  const placed = new Map(); // publication sid -> { rect, element }
  const analysers = new Map(); // publication sid -> { analyser, data }
  let reportScheduled = false;
  let audioContext = null;

  function send(kind, payload) {
    if (bridge) bridge.report(kind, JSON.stringify(payload));
  }

  function sourceName(source) {
    switch (source) {
      case LK.Track.Source.Camera: return 'camera';
      case LK.Track.Source.Microphone: return 'microphone';
      case LK.Track.Source.ScreenShare: return 'screen_share';
      case LK.Track.Source.ScreenShareAudio: return 'screen_share_audio';
      default: return 'unknown';
    }
  }

  function publicationSnapshot(publication, local) {
    return {
      sid: publication.trackSid,
      kind: publication.kind === LK.Track.Kind.Video ? 'video' : 'audio',
      source: sourceName(publication.source),
      muted: Boolean(publication.isMuted),
      hasTrack: Boolean(publication.track),
      allowed: local ? true : publication.isAllowed !== false,
      encrypted: Boolean(publication.isEncrypted),
    };
  }

  function participantSnapshot(participant, local) {
    const snapshot = {
      sid: participant.sid || participant.identity,
      identity: participant.identity || '',
      name: participant.name || '',
      local,
      speaking: Boolean(participant.isSpeaking),
      audioLevel: Number.isFinite(participant.audioLevel) ? participant.audioLevel : 0,
      connectionQuality: String(participant.connectionQuality || 'unknown'),
      publications: Array.from(participant.trackPublications.values()).map((p) => publicationSnapshot(p, local)),
    };
    if (participant.lastSpokeAt) snapshot.lastSpokeAt = Math.floor(participant.lastSpokeAt.getTime());
    if (participant.joinedAt) snapshot.joinedAt = Math.floor(participant.joinedAt.getTime());
    return snapshot;
  }

  function reportParticipants() {
    reportScheduled = false;
    if (!room) return;
    send('participants', {
      local: room.localParticipant && room.localParticipant.identity ? participantSnapshot(room.localParticipant, true) : null,
      remotes: Array.from(room.remoteParticipants.values()).map((p) => participantSnapshot(p, false)),
    });
    refreshVideos();
    refreshAnalysers();
  }

  function scheduleReport() {
    if (reportScheduled) return;
    reportScheduled = true;
    setTimeout(reportParticipants, 0);
  }

  // The device a local track of that source captures from; the room's own
  // record names only devices it switched to itself, not those of the tracks
  // made before the join.
  function capturedDevice(source) {
    const publication = room.localParticipant && room.localParticipant.getTrackPublication(source);
    const track = publication && publication.track;
    return track ? track.mediaStreamTrack.getSettings().deviceId : undefined;
  }

  async function reportDevices() {
    const devices = await navigator.mediaDevices.enumerateDevices();
    const selected = {};
    if (room) {
      const captured = {
        audioinput: capturedDevice(LK.Track.Source.Microphone),
        videoinput: capturedDevice(LK.Track.Source.Camera),
      };
      for (const kind of ['audioinput', 'audiooutput', 'videoinput']) {
        const id = captured[kind] || room.getActiveDevice(kind);
        if (id) selected[kind] = id;
      }
    }
    send('devices', {
      devices: devices.filter((d) => d.deviceId).map((d) => ({ deviceId: d.deviceId, label: d.label, kind: d.kind })),
      selected,
    });
  }

  function publicationOf(sid) {
    if (!room) return null;
    const everyone = [room.localParticipant, ...room.remoteParticipants.values()];
    for (const participant of everyone) {
      for (const publication of participant.trackPublications.values()) {
        if (publication.trackSid === sid) return { participant, publication };
      }
    }
    return null;
  }

  function refreshVideos() {
    for (const [sid, entry] of placed) {
      const found = publicationOf(sid);
      const track = found && found.publication.track;
      if (!track || !entry.rect) {
        if (entry.element) { entry.element.remove(); entry.element = null; }
        continue;
      }
      if (!entry.element || entry.element.dataset.track !== track.mediaStreamTrack.id) {
        if (entry.element) entry.element.remove();
        entry.element = track.attach();
        entry.element.className = 'tile';
        entry.element.muted = true;
        entry.element.dataset.track = track.mediaStreamTrack.id;
        if (found.participant === room.localParticipant && found.publication.source === LK.Track.Source.Camera) {
          entry.element.classList.add('mirrored');
        }
        document.body.appendChild(entry.element);
      }
      const { rect, visible, radius } = entry;
      const mirrored = entry.element.classList.contains('mirrored');
      Object.assign(entry.element.style, QuorvaneVideoFrame.style(rect, visible, mirrored, radius));
    }
  }

  function refreshAnalysers() {
    if (!room) return;
    const live = new Set();
    const everyone = [room.localParticipant, ...room.remoteParticipants.values()];
    for (const participant of everyone) {
      for (const publication of participant.trackPublications.values()) {
        if (publication.kind !== LK.Track.Kind.Audio || !publication.track) continue;
        live.add(publication.trackSid);
        if (analysers.has(publication.trackSid)) continue;
        audioContext = audioContext || new AudioContext();
        const stream = new MediaStream([publication.track.mediaStreamTrack]);
        const analyser = audioContext.createAnalyser();
        analyser.fftSize = 64;
        analyser.smoothingTimeConstant = 0.6;
        audioContext.createMediaStreamSource(stream).connect(analyser);
        analysers.set(publication.trackSid, { analyser, data: new Uint8Array(analyser.frequencyBinCount) });
      }
    }
    for (const sid of Array.from(analysers.keys())) {
      if (!live.has(sid)) analysers.delete(sid);
    }
  }

  // Five bands around the centre of the spectrum, each 0..1.
  function sendBands() {
    for (const [sid, entry] of analysers) {
      entry.analyser.getByteFrequencyData(entry.data);
      const width = Math.max(1, Math.floor(entry.data.length / BANDS));
      const levels = [];
      for (let band = 0; band < BANDS; band++) {
        let sum = 0;
        for (let i = band * width; i < (band + 1) * width; i++) sum += entry.data[i] || 0;
        levels.push(sum / width / 255);
      }
      send('bands', { sid, levels });
    }
  }

  // The snapshot goes first, so that whoever reads the participants on an
  // event reads them as the event left them.
  function event(name, details) {
    reportParticipants();
    send('event', { name, details: details || {} });
  }

  function wire(target) {
    const E = LK.RoomEvent;
    const identity = (p) => ({ identity: p ? p.identity : '' });
    target
      .on(E.Disconnected, (reason) => event('disconnected', { reason: reason === LK.DisconnectReason.CLIENT_INITIATED ? 'clientInitiated' : String(reason) }))
      .on(E.ParticipantConnected, (p) => event('participantConnected', identity(p)))
      .on(E.ParticipantDisconnected, (p) => event('participantDisconnected', identity(p)))
      .on(E.RecordingStatusChanged, (recording) => event('recordingStatusChanged', { recording }))
      .on(E.LocalTrackPublished, () => event('localTrackPublished'))
      .on(E.LocalTrackUnpublished, () => event('localTrackUnpublished'))
      .on(E.TrackPublished, (pub, p) => event('trackPublished', identity(p)))
      .on(E.TrackUnpublished, (pub, p) => event('trackUnpublished', identity(p)))
      .on(E.TrackSubscribed, (track, pub, p) => {
        if (track.kind === LK.Track.Kind.Audio) document.body.appendChild(track.attach());
        event('trackSubscribed', identity(p));
      })
      .on(E.TrackUnsubscribed, (track, pub, p) => { track.detach(); event('trackUnsubscribed', identity(p)); })
      .on(E.TrackMuted, (pub, p) => event('trackMuted', identity(p)))
      .on(E.TrackUnmuted, (pub, p) => event('trackUnmuted', identity(p)))
      .on(E.ActiveSpeakersChanged, () => event('activeSpeakersChanged'))
      .on(E.ConnectionQualityChanged, (quality, p) => event('connectionQualityChanged', { identity: p.identity, quality }))
      .on(E.ParticipantPermissionsChanged, () => event('participantPermissionsChanged'))
      .on(E.ParticipantNameChanged, (name, p) => event('participantNameChanged', { identity: p.identity, name }))
      .on(E.ParticipantMetadataChanged, (metadata, p) => event('participantMetadataChanged', { identity: p.identity, metadata: metadata || '' }))
      .on(E.RoomMetadataChanged, (metadata) => event('roomMetadataChanged', { metadata }))
      .on(E.LocalTrackSubscribed, (pub) => event('localTrackSubscribed', { trackSid: pub.trackSid }))
      .on(E.ParticipantEncryptionStatusChanged, (encrypted, p) => event('participantEncryptionStatusChanged', { encrypted, identity: p ? p.identity : '' }))
      .on(E.AudioPlaybackStatusChanged, () => event('audioPlaybackChanged', { canPlayback: target.canPlaybackAudio }))
      .on(E.Reconnecting, () => event('reconnecting', {}))
      .on(E.MediaDevicesChanged, () => reportDevices())
      .on(E.ActiveDeviceChanged, () => reportDevices());
  }

  // The page's devices with their labels. Until the page has captured from a
  // kind of device, the browser hides the labels of that kind: one short
  // capture (granted by the application) shows them.
  async function labelledDevices(kind) {
    const devices = await navigator.mediaDevices.enumerateDevices();
    if (!devices.some((d) => d.kind === kind && !d.label)) return devices;
    const probe = await navigator.mediaDevices.getUserMedia(kind === 'audioinput' ? { audio: true } : { video: true });
    for (const track of probe.getTracks()) track.stop();
    return navigator.mediaDevices.enumerateDevices();
  }

  // The browser's device with the label chosen in the settings; without one,
  // the browser's default, and a chosen label that matches nothing is reported
  // so that the room can say its default is used instead.
  async function browserDevice(trackKind, label) {
    if (!label) return undefined;
    const kind = trackKind === 'microphone' ? 'audioinput' : 'videoinput';
    const devices = await labelledDevices(kind);
    const match = QuorvaneDeviceLabels.find(devices, kind, label);
    if (!match) send('deviceMissing', { kind: trackKind });
    return match ? match.deviceId : undefined;
  }

  function requireRoom() {
    if (!room) throw new Error('no room');
    return room;
  }

  const commands = {
    async createLocalTrack({ kind, options }) {
      let track;
      if (kind === 'microphone') {
        track = await LK.createLocalAudioTrack({
          deviceId: await browserDevice(kind, options.deviceLabel),
          noiseSuppression: options.noiseSuppression,
          echoCancellation: options.echoCancellation,
          autoGainControl: options.autoGainControl,
        });
      } else {
        track = await LK.createLocalVideoTrack({
          deviceId: await browserDevice(kind, options.deviceLabel),
          resolution: options.resolution,
          facingMode: options.facingMode,
        });
      }
      localTracks.set(track.mediaStreamTrack.id, track);
      return track.mediaStreamTrack.id;
    },
    async stopLocalTrack({ trackId }) {
      const track = localTracks.get(trackId);
      if (track) { track.stop(); localTracks.delete(trackId); }
    },
    async createRoom({ options }) {
      roomOptions = options;
      const capture = options.videoCaptureDefaults || {};
      room = new LK.Room({
        adaptiveStream: options.adaptiveStream,
        dynacast: options.dynacast,
        singlePeerConnection: false,
        videoCaptureDefaults: { resolution: capture.resolution, facingMode: capture.facingMode },
        audioCaptureDefaults: options.audioCaptureDefaults,
        publishDefaults: {
          videoCodec: options.publishDefaults.videoCodec,
          videoEncoding: options.publishDefaults.videoEncoding,
          screenShareEncoding: options.publishDefaults.screenShareEncoding,
          simulcast: options.publishDefaults.simulcast,
          dtx: options.publishDefaults.dtx,
          red: options.publishDefaults.red,
        },
      });
      wire(room);
    },
    async prepare({ url, token }) { await requireRoom().prepareConnection(url, token); },
    async connect({ url, token, options }) {
      const target = requireRoom();
      await target.connect(url, token, { autoSubscribe: true });
      for (const id of [options.microphoneTrack, options.cameraTrack]) {
        const track = id && localTracks.get(id);
        if (track) await target.localParticipant.publishTrack(track, { name: roomOptions.publishDefaults.name });
      }
      await reportDevices();
      reportParticipants();
    },
    async disconnect() {
      if (room) await room.disconnect();
      for (const track of localTracks.values()) track.stop();
      localTracks.clear();
    },
    async setMicrophone({ enabled }) { await requireRoom().localParticipant.setMicrophoneEnabled(enabled); scheduleReport(); },
    async setCamera({ enabled }) { await requireRoom().localParticipant.setCameraEnabled(enabled); scheduleReport(); },
    async startScreenShare({ options }) {
      const tracks = await LK.createLocalScreenTracks({
        audio: false,
        resolution: { width: options.resolution.width, height: options.resolution.height, frameRate: options.maxFramerate },
      });
      for (const track of tracks) {
        await requireRoom().localParticipant.publishTrack(track, { screenShareEncoding: options.encoding });
      }
      scheduleReport();
    },
    async stopScreenShare() { await requireRoom().localParticipant.setScreenShareEnabled(false); scheduleReport(); },
    async switchCameraPosition({ facingMode }) {
      const publication = requireRoom().localParticipant.getTrackPublication(LK.Track.Source.Camera);
      if (!publication || !publication.track) throw new Error('no camera track');
      await publication.track.restartTrack({ facingMode });
    },
    async selectDevice({ kind, deviceId }) { await requireRoom().switchActiveDevice(kind, deviceId); await reportDevices(); },
    async subscribe({ publicationSid, subscribed }) {
      const found = publicationOf(publicationSid);
      if (found && found.publication.setSubscribed) found.publication.setSubscribed(subscribed);
    },
    async preferFps({ publicationSid, fps }) {
      const found = publicationOf(publicationSid);
      if (found && found.publication.setVideoFPS) found.publication.setVideoFPS(fps);
    },
    async preferQuality({ publicationSid, quality }) {
      const found = publicationOf(publicationSid);
      const levels = { high: LK.VideoQuality.HIGH, medium: LK.VideoQuality.MEDIUM, low: LK.VideoQuality.LOW };
      if (found && found.publication.setVideoQuality) found.publication.setVideoQuality(levels[quality]);
    },
    async placeVideo({ publicationSid, rect, visible, radius }) {
      const entry = placed.get(publicationSid) || { rect: null, visible: null, radius: 0, element: null };
      const shown = visible && visible.width > 0 && visible.height > 0;
      entry.rect = shown && rect && rect.width > 0 && rect.height > 0 ? rect : null;
      entry.visible = entry.rect ? visible : null;
      entry.radius = radius || 0;
      placed.set(publicationSid, entry);
      refreshVideos();
      if (!entry.rect) placed.delete(publicationSid);
    },
  };

  async function onCommand(id, name, argsJson) {
    try {
      const handler = commands[name];
      if (!handler) throw new Error('unknown command ' + name);
      const result = await handler(JSON.parse(argsJson || '{}'));
      bridge.reply(id, true, JSON.stringify(result === undefined ? null : result));
    } catch (error) {
      bridge.reply(id, false, JSON.stringify(String((error && error.message) || error)));
    }
  }

  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.command.connect(onCommand);
    setInterval(sendBands, BAND_INTERVAL_MS);
    navigator.mediaDevices.addEventListener('devicechange', () => reportDevices());
    bridge.ready(JSON.stringify({
      supported: Boolean(LK && LK.isBrowserSupported()),
      version: (LK && LK.version) || '',
      secure: window.isSecureContext,
    }));
  });
})();
