// The page: the show's picture on the canvas once per animation frame, its sound through an
// AudioWorklet, and the keyboard as make and break codes. The virtual clock follows the audio
// clock once sound runs (before that the wall clock), so picture and sound stay together.
//   ?seed=N      BIOS clock at power-on in seconds since midnight (default: the time of day)
//   ?clock=manual  the clock stands until zorvanPage.runUntil(ns) moves it (for tests)
"use strict";

// KeyboardEvent.code -> set 1 make code.
const kScanCodes = {
  Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
  Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
  Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
  KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a,
  BracketRight: 0x1b, Enter: 0x1c, NumpadEnter: 0x1c, ControlLeft: 0x1d, ControlRight: 0x1d,
  KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
  KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a,
  Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31,
  KeyM: 0x32, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37,
  AltLeft: 0x38, AltRight: 0x38, Space: 0x39, CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d,
  F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44, Home: 0x47,
  ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f, ArrowDown: 0x50,
  PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};

// The card's rate with its 14 voices: the context plays the card's frames as they are.
const kCardRateHz = 44100;
// Sound is produced this far ahead of the audio clock: a little more than one animation frame.
const kLeadNs = 40e6;
// Further behind than this (a hidden tab, a slow machine), the clock stops trying to catch up.
const kMaxStepNs = 250e6;

function secondsSinceMidnight() {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
}

class Page {
  constructor(show, canvas, manualClock) {
    this.show = show;
    this.canvas = canvas;
    this.context = canvas.getContext("2d");
    this.manualClock = manualClock;
    this.audio = null;       // {context, node, rateHz} once the worklet runs
    this.audioStarting = false;
    this.audioStats = { receivedFrames: 0, nonSilentFrames: 0, playedFrames: 0, underruns: 0 };
    this.anchorNs = 0;       // virtual time at...
    this.anchorS = this.clockS();  // ...this time of the clock that leads
    this.soundFromNs = 0;    // virtual time of the next sound frame the card gives
    this.endedAtS = null;    // wall time the program ended, for the cursor's blinking after it
  }

  clockS() { return this.audio ? this.audio.context.currentTime : performance.now() / 1000; }

  reanchor() {
    this.anchorNs = this.show.nowNs();
    this.anchorS = this.clockS();
  }

  // Browsers start sound only after a gesture: this runs on the first key or click. Without
  // audio the show goes on silently on the wall clock.
  async startAudio() {
    if (this.audioStarting) return;
    this.audioStarting = true;
    try {
      let context;
      try {
        context = new AudioContext({ sampleRate: kCardRateHz, latencyHint: "interactive" });
      } catch {
        context = new AudioContext({ latencyHint: "interactive" });  // then the page resamples
      }
      context.resume();
      await context.audioWorklet.addModule("audio_worklet.js");
      const node = new AudioWorkletNode(context, "card-player", { outputChannelCount: [2] });
      node.port.onmessage = (event) => { this.audioStats = event.data; };
      node.connect(context.destination);
      this.audio = { context, node, rateHz: context.sampleRate };
      this.reanchor();
    } catch (error) {
      console.warn(`zorvan: no sound: ${error}`);
    }
  }

  key(event, down) {
    const code = kScanCodes[event.code];
    if (code === undefined) return;
    // Browser shortcuts keep working; the emulated keyboard still sees the keys.
    if (!event.ctrlKey && !event.metaKey) event.preventDefault();
    if (down) this.startAudio();
    if (!event.repeat) this.show.key(code, down);
  }

  tick() {
    if (!this.manualClock && !this.show.ended()) {
      let targetNs = this.anchorNs + (this.clockS() - this.anchorS) * 1e9 + (this.audio ? kLeadNs : 0);
      if (targetNs - this.show.nowNs() > kMaxStepNs) {
        targetNs = this.show.nowNs() + kMaxStepNs;
        this.anchorNs = targetNs - (this.audio ? kLeadNs : 0);
        this.anchorS = this.clockS();
      }
      this.show.runUntil(targetNs);
    }
    this.passSound();
    this.draw();
  }

  // The frames since the last call, timed for the audio clock: virtual time v sounds at the
  // clock's anchor plus (v - anchorNs), which the virtual clock passed kLeadNs earlier.
  passSound() {
    const frames = this.show.drainAudio(this.audio ? this.audio.rateHz : kCardRateHz);
    const fromNs = this.soundFromNs;
    this.soundFromNs = this.show.nowNs();
    if (!this.audio || frames.length === 0) return;
    const startS = this.manualClock ? this.clockS() + kLeadNs / 1e9
                                    : this.anchorS + (fromNs - this.anchorNs) / 1e9;
    const startFrame = Math.round(startS * this.audio.rateHz);
    this.audio.node.port.postMessage({ startFrame, frames }, [frames.buffer]);
  }

  draw() {
    let blinkNs = this.show.nowNs();
    if (this.show.ended()) {
      // The last screen stays; its cursor keeps blinking on the wall clock.
      this.endedAtS ??= performance.now() / 1000;
      blinkNs += (performance.now() / 1000 - this.endedAtS) * 1e9;
    }
    const frame = this.show.render(blinkNs);
    if (this.canvas.width !== frame.width || this.canvas.height !== frame.height) {
      this.canvas.width = frame.width;
      this.canvas.height = frame.height;
    }
    this.context.putImageData(new ImageData(frame.rgba, frame.width, frame.height), 0, 0);
  }
}

async function main() {
  const params = new URLSearchParams(location.search);
  const seed = params.has("seed") ? Number(params.get("seed")) : secondsSinceMidnight();
  const module = await ZorvanModule();
  const show = new ZorvanShow(module, seed);
  const stage = document.getElementById("stage");
  const page = new Page(show, document.getElementById("screen"), params.get("clock") === "manual");
  window.addEventListener("keydown", (event) => page.key(event, true));
  window.addEventListener("keyup", (event) => page.key(event, false));
  stage.addEventListener("click", () => page.startAudio());
  document.getElementById("fullscreen").addEventListener("click", () => {
    page.startAudio();
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen();
  });
  const frame = () => {
    page.tick();
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // What a test or a curious visitor may look at from the console.
  window.zorvanPage = {
    scene: () => show.scene(),
    nowNs: () => show.nowNs(),
    ended: () => show.ended(),
    exitCode: () => show.exitCode(),
    audio: () => page.audioStats,
    runUntil: (ns) => { show.runUntil(ns); page.draw(); },
  };
}

main();
