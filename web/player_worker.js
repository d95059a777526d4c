// The player page's worker: zorvan-play's machine, card and player run here, never on the
// page's main thread, so a busy picture never stalls the sound. It keeps the audio worklet a
// little ahead through a port of its own, and tells the page what is playing as it is heard.
//   page -> worker: {type: "open", name, bytes, subsong}, {type: "port", port}, {type: "key", ...}
//   worker -> page: {type: "ready"}, {type: "song", song}, {type: "refused", name, error},
//                   {type: "warning", text}, {type: "status", status}, {type: "pattern", text},
//                   {type: "ended"}
"use strict";

importScripts("zorvan-play.js");

const kRateHz = 44100;
// Sound is made this far ahead of what the worklet plays, in steps of at most kStepMs.
const kLeadSeconds = 0.25;
const kStepMs = 20;
const kTickMs = 15;
// The page hears what is playing this often at most.
const kStatusEveryMs = 40;

class PlayerWorker {
  constructor(module) {
    this.m = module;
    this.handle = module._zorvan_player_create();
    module.FS.mkdir("/modules");
    module.FS.chdir("/modules");
    this.feed = null;       // the worklet's port
    this.report = null;     // the worklet's last report and when it came
    this.sentSinceReport = 0;
    this.loaded = false;
    this.paused = false;
    this.gain = 1;
    this.heard = [];        // {frame, status}: what the song was doing at each frame sent
    this.sentFrames = 0;
    this.pattern = -1;      // the pattern the page has the text of
    this.endedTold = false;
    this.lastHeard = null;  // the status heard since the page was last told
    this.toldAt = 0;
    setInterval(() => this.tick(), kTickMs);
  }

  text(pointer) { return this.m.UTF8ToString(pointer); }
  status() { return JSON.parse(this.text(this.m._zorvan_player_status(this.handle))); }

  open({ name, bytes, subsong }) {
    const m = this.m;
    try {
      m.FS.writeFile(name, new Uint8Array(bytes));
    } catch {
      postMessage({ type: "refused", name, error: `${name}: cannot be put in the page's file system` });
      return;
    }
    const error = this.text(m.ccall("zorvan_player_open", "number", ["number", "string", "number"],
                                     [this.handle, name, subsong ?? 0]));
    m.FS.unlink(name);  // the song is on the machine now; the page sends the bytes again when asked
    if (error) {
      postMessage({ type: "refused", name, error });
      return;
    }
    this.loaded = true;
    this.endedTold = false;
    this.paused = false;
    this.pattern = -1;
    this.restartSound();
    const song = JSON.parse(this.text(m._zorvan_player_song(this.handle)));
    postMessage({ type: "song", song });
    this.tellHeard(this.status());
  }

  // What was queued belongs to the song as it was: the worklet drops it.
  restartSound() {
    this.heard = [];
    if (this.feed) this.feed.postMessage({ flush: true });
    this.sentSinceReport = 0;
    if (this.report) this.report.queuedFrames = 0;
  }

  key(message) {
    const m = this.m;
    const h = this.handle;
    switch (message.key) {
      case "pause": this.paused = !this.paused; this.restartSound(); break;
      case "order": m._zorvan_player_seek_order(h, message.order); this.restartSound(); break;
      case "seconds": m._zorvan_player_seek_seconds(h, message.seconds); this.restartSound(); break;
      case "loop": m._zorvan_player_set_looping(h, message.on ? 1 : 0); break;
      case "mute": m._zorvan_player_toggle_mute(h, message.channel); break;
      case "gain": this.gain = message.gain; break;
    }
    if (this.loaded && this.feed && !this.paused) this.fill();  // what was dropped, made again at once
    this.tellHeard(this.status());
  }

  // Frames the worklet holds now, as far as its last report and the time since tell.
  queuedFrames() {
    if (!this.report) return this.sentSinceReport;
    const elapsed = (performance.now() - this.report.at) / 1000 * kRateHz;
    return Math.max(0, this.report.queuedFrames - elapsed) + this.sentSinceReport;
  }

  tick() {
    if (!this.loaded || !this.feed) return;
    if (!this.paused) this.fill();
    const status = this.heardStatus();
    if (status) this.lastHeard = status;
    if (this.lastHeard && performance.now() - this.toldAt >= kStatusEveryMs) {
      this.tellHeard(this.lastHeard);
      this.lastHeard = null;
    }
  }

  fill() {
    const m = this.m;
    for (let queued = this.queuedFrames(); queued < kLeadSeconds * kRateHz;) {
      if (m._zorvan_player_finished(this.handle)) {
        if (!this.endedTold && queued === 0) {
          this.endedTold = true;
          this.feed.postMessage({ flush: true });
          postMessage({ type: "ended" });
        }
        return;
      }
      const count = m._zorvan_player_play(this.handle, kStepMs);
      if (count === 0) continue;
      const samples = new Int16Array(m.HEAP16.buffer, m._zorvan_player_frames(this.handle), count * 2);
      const frames = new Float32Array(count * 2);
      for (let i = 0; i < frames.length; ++i) {
        frames[i] = Math.max(-1, Math.min(1, samples[i] * this.gain / 32768));
      }
      this.feed.postMessage({ frames }, [frames.buffer]);
      this.sentFrames += count;
      this.sentSinceReport += count;
      queued += count;
      this.heard.push({ frame: this.sentFrames, status: this.status() });
    }
  }

  // The status of the last frame the worklet has played.
  heardStatus() {
    const playedUpTo = this.sentFrames - this.queuedFrames();
    let latest = null;
    while (this.heard.length > 0 && this.heard[0].frame <= playedUpTo) latest = this.heard.shift().status;
    return latest;
  }

  tellHeard(status) {
    this.toldAt = performance.now();
    postMessage({ type: "status", status });
    if (status.pattern !== this.pattern) {
      this.pattern = status.pattern;
      postMessage({ type: "pattern", text: this.text(this.m._zorvan_player_pattern(this.handle, status.order)) });
    }
  }

  connect(port) {
    this.feed = port;
    port.onmessage = (event) => {
      this.report = { ...event.data, at: performance.now() };
      this.sentSinceReport = 0;
    };
  }
}

let player = null;
const waiting = [];
// What zorvan-play says on stderr as a song loads (a file cut short, a song fitted to the card)
// goes to the page as it is.
ZorvanPlayModule({ printErr: (text) => postMessage({ type: "warning", text }) }).then((module) => {
  player = new PlayerWorker(module);
  postMessage({ type: "ready" });
  for (const message of waiting.splice(0)) handle(message);
});

function handle(message) {
  if (message.type === "open") player.open(message);
  else if (message.type === "port") player.connect(message.port);
  else if (message.type === "key") player.key(message);
}

onmessage = (event) => {
  if (player) handle(event.data);
  else waiting.push(event.data);
};
