// The show's module seen from JavaScript: one show per module instance, run in slices of
// virtual time. Used by the page and by the browser test.
"use strict";

class ZorvanShow {
  // `module` is what ZorvanModule() resolved to; `timeOfDaySeconds` sets the BIOS clock.
  constructor(module, timeOfDaySeconds) {
    this.module = module;
    this.handle = module._zorvan_create(timeOfDaySeconds);
    if (!this.handle) throw new Error("zorvan: the show could not be set up");
    this.started = false;
  }

  // Lets the program run until the virtual clock reaches `ns` (or the program ends).
  runUntil(ns) {
    const m = this.module;
    if (this.ended()) return;
    m._zorvan_set_target(this.handle, ns);
    const stackTop = m.stackSave();
    try {
      if (!this.started) {
        this.started = true;
        m._zorvan_run(this.handle);
      } else {
        const resume = m.zorvanResume;
        m.zorvanResume = null;
        if (resume) resume();
      }
    } catch (thrown) {
      // The program's exit comes as the address of the thrown C++ object (there is no other C++
      // exception); its frames are left behind, so their stack space is taken back.
      if (typeof thrown !== "number") throw thrown;
      m.stackRestore(stackTop);
      m._zorvan_program_exit(this.handle, thrown);
    }
  }

  nowNs() { return this.module._zorvan_now(this.handle); }
  ended() { return this.module._zorvan_ended(this.handle) !== 0; }
  exitCode() { return this.module._zorvan_exit_code(this.handle); }
  scene() { return this.module.UTF8ToString(this.module._zorvan_scene(this.handle)); }

  // What the monitor shows, as ImageData-ready RGBA bytes (a view that the next call reuses).
  render(blinkNs) {
    const m = this.module;
    const pointer = m._zorvan_render(this.handle, blinkNs);
    const width = m._zorvan_frame_width(this.handle);
    const height = m._zorvan_frame_height(this.handle);
    return { width, height, rgba: new Uint8ClampedArray(m.HEAPU8.buffer, pointer, width * height * 4) };
  }

  // The card's sound since the last call: interleaved stereo floats at `rateHz` (a copy).
  drainAudio(rateHz) {
    const m = this.module;
    const frames = m._zorvan_drain_audio(this.handle, rateHz);
    const pointer = m._zorvan_audio(this.handle);
    return new Float32Array(m.HEAPF32.buffer, pointer, frames * 2).slice();
  }

  key(scanCode, down) { this.module._zorvan_key(this.handle, scanCode, down ? 1 : 0); }
}

if (typeof module !== "undefined") module.exports = { ZorvanShow };
