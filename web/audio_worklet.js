// Plays the card's frames that the page posts (interleaved stereo Float32Arrays at the context's
// rate) and tells the page what it received. Runs dry with silence; never holds more than half a
// second, so a page that ran ahead gains no latency.
"use strict";

const kMaxQueuedSeconds = 0.5;
const kReportEveryBlocks = 32;

class CardPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];         // posted buffers not yet played out
    this.offset = 0;         // frames of queue[0] already played
    this.queuedFrames = 0;
    this.receivedFrames = 0;
    this.nonSilentFrames = 0;
    this.playedFrames = 0;
    this.underruns = 0;
    this.blocks = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(frames) {
    const count = frames.length / 2;
    for (let i = 0; i < frames.length; i += 2) {
      if (frames[i] !== 0 || frames[i + 1] !== 0) ++this.nonSilentFrames;
    }
    this.receivedFrames += count;
    this.queue.push(frames);
    this.queuedFrames += count;
    const limit = kMaxQueuedSeconds * sampleRate;
    while (this.queuedFrames > limit && this.queue.length > 1) {
      this.queuedFrames -= this.queue.shift().length / 2 - this.offset;
      this.offset = 0;
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let at = 0;
    while (at < left.length && this.queue.length > 0) {
      const frames = this.queue[0];
      const take = Math.min(left.length - at, frames.length / 2 - this.offset);
      for (let i = 0; i < take; ++i) {
        left[at + i] = frames[2 * (this.offset + i)];
        right[at + i] = frames[2 * (this.offset + i) + 1];
      }
      at += take;
      this.offset += take;
      this.queuedFrames -= take;
      if (this.offset * 2 >= frames.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (at < left.length && this.receivedFrames > 0) ++this.underruns;
    left.fill(0, at);
    right.fill(0, at);
    this.playedFrames += at;
    if (++this.blocks % kReportEveryBlocks === 0) {
      this.port.postMessage({
        receivedFrames: this.receivedFrames,
        nonSilentFrames: this.nonSilentFrames,
        playedFrames: this.playedFrames,
        underruns: this.underruns,
      });
    }
    return true;
  }
}

registerProcessor("card-player", CardPlayer);
