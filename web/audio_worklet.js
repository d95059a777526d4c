// Plays the card's frames that the page posts: {startFrame, frames}, interleaved stereo floats
// at the context's rate that should start sounding at context frame `startFrame`. A chunk that
// begins within kJoinFrames of where the previous one ended joins it seamlessly (the page's
// times are rounded); a later one leaves silence before it, and what arrives too late is
// dropped, so the sound never drifts from the page's clock. Reports what it received.
//   The player page sends chunks without `startFrame` instead, each to play right after the one
// before (or at once when the queue has run dry), through a port of their own ({port}) that
// hears the reports too; {flush: true} drops what is queued (a pause, a jump in the song, the
// end), and until frames come again, silence is no underrun.
"use strict";

const kJoinFrames = Math.round(sampleRate * 0.02);
const kReportEveryBlocks = 32;

class CardPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];         // {start, frames}, in time order
    this.queuedEnd = null;   // context frame after the last queued frame
    this.stats = { receivedFrames: 0, nonSilentFrames: 0, playedFrames: 0, underruns: 0, queuedFrames: 0 };
    this.blocks = 0;
    this.idle = false;       // nothing is meant to play (the page flushed)
    this.feeds = [this.port];
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive({ startFrame, frames, port, flush }) {
    if (port) {
      port.onmessage = (event) => this.receive(event.data);
      this.feeds.push(port);
      return;
    }
    if (flush) {
      this.queue = [];
      this.queuedEnd = null;
      this.idle = true;
    }
    if (!frames) return;
    this.idle = false;
    if (startFrame === undefined) startFrame = Math.max(this.queuedEnd ?? 0, currentFrame);
    for (let i = 0; i < frames.length; i += 2) {
      if (frames[i] !== 0 || frames[i + 1] !== 0) ++this.stats.nonSilentFrames;
    }
    this.stats.receivedFrames += frames.length / 2;
    let start = startFrame;
    if (this.queuedEnd !== null && Math.abs(start - this.queuedEnd) < kJoinFrames) start = this.queuedEnd;
    this.queue.push({ start, frames });
    this.queuedEnd = start + frames.length / 2;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    left.fill(0);
    right.fill(0);
    const blockStart = currentFrame;
    const blockEnd = blockStart + left.length;
    let played = 0;
    while (this.queue.length > 0) {
      const { start, frames } = this.queue[0];
      const end = start + frames.length / 2;
      if (start >= blockEnd) break;
      for (let frame = Math.max(start, blockStart); frame < Math.min(end, blockEnd); ++frame) {
        left[frame - blockStart] = frames[2 * (frame - start)];
        right[frame - blockStart] = frames[2 * (frame - start) + 1];
        ++played;
      }
      if (end > blockEnd) break;
      this.queue.shift();
    }
    this.stats.playedFrames += played;
    if (played < left.length && this.stats.receivedFrames > 0 && !this.idle) ++this.stats.underruns;
    this.stats.queuedFrames = this.queuedEnd === null ? 0 : Math.max(0, this.queuedEnd - blockEnd);
    if (++this.blocks % kReportEveryBlocks === 0) {
      for (const feed of this.feeds) feed.postMessage(this.stats);
    }
    return true;
  }
}

registerProcessor("card-player", CardPlayer);
