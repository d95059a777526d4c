// The player page: zorvan-play's live display and keys around a worker that runs the machine
// (player_worker.js) and plays through the show's audio worklet. The main thread only draws.
//   ?module=NAME   plays a file served beside the page
"use strict";

// The worker makes the card's sum at this rate; the context is asked for it.
const kRateHz = 44100;
const kVolumeStep = 1.25;  // about 2 dB per key, as zorvan-play
const kPatternRows = 33;   // rows of the pattern view, the playing one in the middle

const $ = (id) => document.getElementById(id);

function clock(seconds) {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}.${Math.floor(seconds * 10) % 10}`;
}

class PlayerPage {
  constructor() {
    this.worker = new Worker("player_worker.js");
    this.worker.onmessage = (event) => this.hear(event.data);
    this.worker.onerror = (event) => this.showError(`zorvan-play: the player stopped: ${event.message}`);
    this.audio = null;
    this.audioStarting = false;
    this.audioStats = { receivedFrames: 0, nonSilentFrames: 0, playedFrames: 0, underruns: 0 };
    this.playlist = [];      // {name, bytes}
    this.current = -1;       // index of the entry playing
    this.pending = null;     // {entry, index}: asked to play, not yet answered
    this.song = null;
    this.status = null;
    this.error = "";
    this.warnings = [];      // what zorvan-play said while the song being opened loaded
    this.gain = 1;
    this.paused = false;
    this.looping = false;
    this.patternLines = [];  // the rows of the pattern playing, as text
    this.patternRow = -1;    // what the pattern view shows
    this.patternShown = null;
    this.patternParts = null;
    this.seeking = false;
    this.render = null;      // {url, name, bytes} of the last render
  }

  // Browsers start sound only after a gesture: the first click or key.
  async startAudio() {
    if (this.audioStarting) return;
    this.audioStarting = true;
    try {
      const context = new AudioContext({ sampleRate: kRateHz, latencyHint: "interactive" });
      context.resume();
      await context.audioWorklet.addModule("audio_worklet.js");
      const node = new AudioWorkletNode(context, "card-player", { outputChannelCount: [2] });
      node.port.onmessage = (event) => { this.audioStats = event.data; };
      node.connect(context.destination);
      const channel = new MessageChannel();
      node.port.postMessage({ port: channel.port1 }, [channel.port1]);
      this.worker.postMessage({ type: "port", port: channel.port2 }, [channel.port2]);
      this.audio = { context, node };
    } catch (error) {
      this.showError(`no sound: ${error}`);
    }
  }

  // Files dropped or picked join the playlist once the loader takes them.
  async add(files) {
    for (const file of files) {
      this.open({ name: file.name, bytes: await file.arrayBuffer() }, -1);
    }
  }

  // Plays `entry` (index -1: a new file, kept only if it loads).
  open(entry, index, subsong = 0) {
    this.pending = { entry, index };
    this.warnings = [];
    this.worker.postMessage({ type: "open", name: entry.name, bytes: entry.bytes.slice(0), subsong });
  }

  play(index) {
    if (index >= 0 && index < this.playlist.length) this.open(this.playlist[index], index);
  }

  key(key, extra = {}) { this.worker.postMessage({ type: "key", key, ...extra }); }

  hear(message) {
    switch (message.type) {
      case "song": this.songStarts(message.song); break;
      case "refused": this.refused(message); break;
      case "warning": this.warnings.push(message.text); break;
      case "status": this.showStatus(message.status); break;
      case "pattern": this.patternLines = message.text.split("\n"); break;
      case "ended": if (this.current + 1 < this.playlist.length) this.play(this.current + 1); break;
    }
  }

  refused({ error }) {
    this.pending = null;
    this.showError(`zorvan-play: ${error}`);
  }

  showError(text) {
    this.error = text;
    $("error").textContent = text;
  }

  songStarts(song) {
    const { entry, index } = this.pending ?? { entry: null, index: this.current };
    this.pending = null;
    if (index === -1 && entry) {
      this.playlist.push(entry);
      this.current = this.playlist.length - 1;
    } else {
      this.current = index;
    }
    this.song = song;
    this.songSeconds = null;
    this.looping = false;
    this.paused = false;
    $("pause").textContent = "pause";
    this.showError("");
    $("warning").textContent = this.warnings.join("\n");
    $("song").classList.remove("hidden");
    $("render").disabled = false;
    $("title").textContent = song.title || "(no title)";
    $("file-name").textContent = song.file;
    $("format").textContent = song.format;
    $("channels").textContent = song.channels;
    $("card-rate").textContent = song.cardHz.toFixed(0);
    $("song-length").textContent = song.songLength;
    $("subsong").textContent = song.subsongs > 1 ? `, subsong ${song.subsong}/${song.subsongs}` : "";
    $("order-seek").max = Math.max(0, song.songLength - 1);
    const instruments = $("instruments");
    instruments.replaceChildren(...song.instruments.map((name) => {
      const item = document.createElement("li");
      item.textContent = name;
      return item;
    }));
    const meters = $("meters");
    meters.replaceChildren();
    for (let c = 0; c < Math.min(song.channels, 32); ++c) {
      const channel = document.createElement("div");
      channel.className = "channel";
      channel.title = `channel ${c + 1}: click to mute`;
      channel.innerHTML = `<span>${c + 1}</span><div class="bar"></div>`;
      channel.addEventListener("click", () => this.key("mute", { channel: c }));
      meters.append(channel);
    }
    this.showPlaylist();
  }

  showPlaylist() {
    $("playlist").replaceChildren(...this.playlist.map((entry, i) => {
      const item = document.createElement("li");
      item.textContent = entry.name;
      if (i === this.current) item.className = "current";
      item.addEventListener("click", () => this.play(i));
      return item;
    }));
  }

  showStatus(status) {
    this.status = status;
    if (!this.song) return;
    $("order").textContent = status.order;
    $("pattern-number").textContent = status.pattern;
    $("row").textContent = status.row;
    $("speed").textContent = status.speed;
    $("tempo").textContent = status.tempo;
    $("elapsed").textContent = clock(status.seconds);
    $("duration").textContent = status.total === null ? "--" : clock(status.total);
    $("flags").textContent = (status.looping ? "  [loop]" : "") + (this.paused ? "  [paused]" : "");
    const seek = $("seek");
    if (!this.seeking) {
      // A song looping has no end: the bar keeps the length it had.
      if (status.total !== null) this.songSeconds = status.total;
      seek.max = Math.max(this.songSeconds ?? 0, status.seconds, 1);
      seek.value = status.seconds;
      $("order-seek").value = status.order;
    }
    const channels = $("meters").children;
    for (let c = 0; c < channels.length; ++c) {
      const muted = ((status.muted >>> c) & 1) !== 0;
      channels[c].classList.toggle("muted", muted);
      channels[c].lastChild.style.height = `${muted ? 0 : Math.round(status.meters[c] * 100)}%`;
    }
    const playing = new Set(status.instruments);
    const items = $("instruments").children;
    for (let i = 0; i < items.length; ++i) items[i].classList.toggle("playing", playing.has(i + 1));
    this.showPattern(status.row);
  }

  // The rows around `row`, redrawn only when the row or the pattern changes.
  showPattern(row) {
    const pattern = $("pattern");
    if (pattern.classList.contains("hidden") || (row === this.patternRow && this.patternLines === this.patternShown)) return;
    this.patternRow = row;
    this.patternShown = this.patternLines;
    if (!this.patternParts) {
      this.patternParts = [document.createTextNode(""), document.createElement("span"), document.createTextNode("")];
      this.patternParts[1].className = "playing";
      pattern.replaceChildren(...this.patternParts);
    }
    const half = (kPatternRows - 1) / 2;
    const header = "    " + Array.from({ length: this.song.channels }, (_, c) => String(c + 1).padEnd(13) + "|").join("");
    const line = (r) => (r >= 0 && r < this.patternLines.length ? this.patternLines[r] : "");
    const lines = (from, to) => Array.from({ length: to - from }, (_, i) => line(from + i)).join("\n");
    this.patternParts[0].data = header + "\n" + lines(row - half, row) + "\n";
    this.patternParts[1].textContent = line(row);
    this.patternParts[2].data = "\n" + lines(row + 1, row + half + 1);
  }

  // The keys of zorvan-play's live play.
  press(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const status = this.status;
    const seconds = (by) => status && this.key("seconds", { seconds: status.seconds + by });
    const order = (by) => status && this.key("order", { order: Math.max(0, status.order + by) });
    const keys = {
      " ": () => this.togglePause(), q: () => { if (!this.paused) this.togglePause(); },
      ArrowLeft: () => order(-1), ArrowRight: () => order(1), PageUp: () => order(-1), PageDown: () => order(1),
      "[": () => seconds(-10), "]": () => seconds(10), "{": () => seconds(-60), "}": () => seconds(60),
      l: () => { this.looping = !this.looping; this.key("loop", { on: this.looping }); },
      n: () => this.play(this.current + 1), p: () => this.play(Math.max(0, this.current - 1)),
      "+": () => this.setGain(Math.min(4, this.gain * kVolumeStep)), "=": () => this.setGain(Math.min(4, this.gain * kVolumeStep)),
      "-": () => this.setGain(Math.max(0.05, this.gain / kVolumeStep)),
      ">": () => this.subsong(1), "<": () => this.subsong(-1),
      v: () => $("pattern").classList.toggle("hidden"), i: () => $("instruments").classList.toggle("hidden"),
    };
    let action = keys[event.key];
    if (!action && /^[0-9]$/.test(event.key)) action = () => this.key("mute", { channel: (Number(event.key) + 9) % 10 });
    if (!action) return;
    event.preventDefault();
    action();
  }

  togglePause() {
    this.paused = !this.paused;
    $("pause").textContent = this.paused ? "play" : "pause";
    this.key("pause");
  }

  setGain(gain) {
    this.gain = gain;
    $("volume").textContent = Math.round(gain * 100);
    this.key("gain", { gain });
  }

  subsong(by) {
    if (!this.song || this.current < 0) return;
    const next = this.song.subsong + by;
    if (next >= 0 && next < this.song.subsongs) this.open(this.playlist[this.current], this.current, next);
  }

  // zorvan-play -o NAME.wav of the file playing, on a worker of its own, then saved.
  renderCurrent() {
    const entry = this.playlist[this.current];
    if (!entry) return;
    const state = $("render-state");
    state.textContent = "rendering…";
    $("render").disabled = true;
    const worker = new Worker("player_render.js");
    worker.onmessage = ({ data }) => {
      if (data.type === "progress") {
        state.textContent = `rendering… ${Math.floor(100 * data.seconds / data.total)}%`;
        return;
      }
      worker.terminate();
      $("render").disabled = false;
      if (data.type === "refused") {
        state.textContent = "";
        this.showError(`zorvan-play: ${data.error}`);
        return;
      }
      const name = entry.name.replace(/\.[^.]*$/, "") + ".wav";
      if (this.render) URL.revokeObjectURL(this.render.url);
      const url = URL.createObjectURL(new Blob([data.wav], { type: "audio/wav" }));
      this.render = { url, name, bytes: data.wav.byteLength };
      state.innerHTML = "";
      const link = document.createElement("a");
      link.href = url;
      link.download = name;
      link.textContent = `${name} (${(data.wav.byteLength / 1048576).toFixed(1)} MB)`;
      state.append(link);
      link.click();
    };
    worker.onerror = (event) => {
      worker.terminate();
      $("render").disabled = false;
      state.textContent = "";
      this.showError(`zorvan-play: ${entry.name}: the render failed: ${event.message}`);
    };
    worker.postMessage({ name: entry.name, bytes: entry.bytes.slice(0) });
  }
}

// The drop zone, the file picker, the buttons and the bars.
function connectControls(page, start) {
  const drop = $("drop");
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    start();
    page.add(event.dataTransfer.files);
  });
  $("file").addEventListener("change", (event) => {
    page.add(event.target.files);
    event.target.value = "";
  });
  $("previous").addEventListener("click", () => page.play(Math.max(0, page.current - 1)));
  $("next").addEventListener("click", () => page.play(page.current + 1));
  $("pause").addEventListener("click", () => page.togglePause());
  $("render").addEventListener("click", () => page.renderCurrent());
  for (const [id, key] of [["seek", "seconds"], ["order-seek", "order"]]) {
    const bar = $(id);
    bar.addEventListener("input", () => { page.seeking = true; });
    bar.addEventListener("change", () => {
      page.seeking = false;
      page.key(key, { [key]: Number(bar.value) });
    });
  }
}

async function main() {
  const page = new PlayerPage();
  const start = () => page.startAudio();
  window.addEventListener("pointerdown", start);
  window.addEventListener("keydown", (event) => {
    start();
    page.press(event);
  });
  connectControls(page, start);
  // What a test or a curious visitor may look at from the console.
  window.zorvanPlayer = {
    song: () => page.song,
    status: () => page.status,
    error: () => page.error,
    audio: () => page.audioStats,
    playlist: () => page.playlist.map((entry) => entry.name),
    render: () => page.render,
  };
  const name = new URLSearchParams(location.search).get("module");
  if (name) {
    // Only a file beside the page: a name that leads elsewhere is not fetched.
    const url = new URL(name, location.href);
    const response = url.origin === location.origin ? await fetch(url) : { ok: false };
    if (!response.ok) {
      page.showError(`zorvan-play: ${name}: file not found`);
      return;
    }
    const file = decodeURIComponent(url.pathname.split("/").pop()) || "module";
    page.open({ name: file, bytes: await response.arrayBuffer() }, -1);
  }
}

main();
