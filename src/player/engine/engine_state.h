#pragma once

#include <array>
#include <cstdint>

#include "player/loader/records.h"

namespace zorvan::player {

inline constexpr int kChannelCount = 32;

// The waveform tables, by number. Vibrato and tremolo select 0..3 with their effects; the
// auto-vibrato of an instrument names sine, square, ramp up or ramp down.
enum class Waveform : uint8_t { Sine = 0, RampDown = 1, Square = 2, Random = 3, RampUp = 4 };

// An envelope as the channel carries it while a note plays.
struct ChannelEnvelope {
  uint8_t flags = 0;                          // bit 0 on, bit 1 sustain, bit 2 loop
  uint8_t loopStart = 0;                      // point index
  uint8_t loopEnd = 0;                        // point index
  uint8_t pointCount = 0;                     // 0..12
  uint16_t tick = 0;                          // position, ticks
  uint8_t point = 0;                          // index of the point at or before `tick`
  uint8_t value = 0;                          // 0..64 (panning: 32 = no change)
  std::array<uint16_t, kEnvelopePoints> x{};  // point positions, ticks
  std::array<uint8_t, kEnvelopePoints> y{};   // point values, 0..64
  uint8_t sustain = 0;                        // point index
  uint8_t heldAtSustain = 0;                  // 1 once the sustain point held the key-down note
};

// The working state of one song channel; channel i plays on card voice i. Periods are in quarter
// Amiga periods (1712 = C-4 at 8363 Hz), volumes 0..64, pannings 0 (left)..255 (right).
struct Channel {
  uint8_t rowInstrument = 0;        // instrument byte of the row being processed; FFh none
  uint16_t instrument = 0;          // 0-based; FFh none
  uint16_t previousInstrument = 0;  // put back when a row names a missing instrument
  uint16_t sampleSlot = 0;          // sample within the instrument (key map for XM)
  uint32_t voiceStart = 0;          // card address (16-bit form for 16-bit data)
  uint32_t voiceEnd = 0;            // card address of the end of the bytes that play
  uint32_t voiceLoopStart = 0;      // card address
  uint32_t sampleLength = 0;        // bytes
  uint8_t loopMode = 0;             // 0 none, 1 forward, 2 ping-pong (bit 0 loop, bit 1 ping-pong)
  uint32_t periodScale = 0;         // 34254848 / C-4 rate; 4096 = 8363 Hz
  uint16_t defaultVolume = 0;       // 0..64
  uint16_t savedDefaultVolume = 0;  // defaultVolume before this row's lookup
  uint8_t voice = 0;                // card voice the note plays on (a channel's own index unless
                                    // background notes took it)
  uint8_t newNoteAction = 0;        // of the playing note: 0 cut, 1 go on, 2 key off, 3 fade
  uint8_t owner = 0;                // of a background note: the channel it came from
  uint8_t envelopesHeld = 0;        // bit 0 volume, bit 1 panning envelope: stays where it is
  uint8_t samplePanning = 0;        // 0..255
  uint8_t channelVolume = 0;        // 0..64, with the song's channel volumes
  uint8_t sampleGlobalVolume = 0;   // 0..64, with the song's channel volumes
  ChannelEnvelope volEnv;
  ChannelEnvelope panEnv;
  uint8_t panning = 0;                // before the panning envelope
  uint8_t outputPanning = 0;          // last computed for the voice
  uint8_t previousOutputPanning = 0;  // the voice's pan is written only when it changes
  uint8_t instrumentKind = 0;         // InstrumentKind of the instrument playing
  uint8_t relativeSemitone = 0;       // 0..11
  int8_t relativeOctave = 0;          // -8..7
  Waveform autoVibratoTable = Waveform::Sine;
  uint8_t autoVibratoSweep = 0;     // ticks to full depth; 0 = at once
  uint8_t autoVibratoSweepPos = 0;  // ticks of sweep done; FFh finished
  uint8_t autoVibratoDepth = 0;
  uint8_t autoVibratoRate = 0;   // table positions per tick
  uint8_t autoVibratoPos = 0;    // 0..255, wraps
  int32_t autoVibratoDelta = 0;  // period offset (linear: fine steps) for this tick
  uint16_t fadeoutRate = 0;      // subtracted per tick after a key-off
  uint16_t fadeoutVolume = 0;    // 8000h full .. 0 silent
  uint8_t fading = 0;            // IT: 1 = the fade-out runs (a note fade, or a key-off where the
                                 // volume envelope loops or is off, or the envelope's end)
  uint8_t sample16Bit = 0;       // 1 = played as 16-bit data
  uint8_t rateHalvings = 0;      // the sample sits on the card at 1 / 2^n of its rate
  uint8_t rowNote = 0;           // note byte of the row being processed
  uint8_t noteSemitone = 0;      // 0..11, before the relative note
  uint8_t pitchSemitone = 0;     // 0..11, after relative note and slides
  uint8_t noteOctave = 0;        // 0..9, before the relative note
  uint8_t pitchOctave = 0;       // 0..9 at a note start
  uint8_t pitchFine = 0;         // 0..63, 1/64 semitone (linear mode)
  uint32_t period = 0;
  int32_t periodDelta = 0;           // this tick's change; positive = lower in both modes
  uint16_t frequency = 0;            // card frequency value of the current pitch
  uint16_t lastFrequency = 0;        // frequency at the last voice update
  uint16_t sentFrequency = 0;        // last value written to the voice
  uint32_t frequencyFine = 0;        // exact linear frequencies: `frequency` in 1/256 steps, unrounded
  uint16_t volume = 0;               // 0..64
  uint16_t baseVolume = 0;           // without tremolo and tremor, 0..64
  uint16_t previousVolume = 0;       // volume at the start of this tick
  uint16_t volumeLevel = 0;          // 0..256, index into the card's volume table
  uint16_t previousVolumeLevel = 0;  // the voice moves from this level to volumeLevel
  uint8_t rowVolume = 0;             // volume byte of the row being processed
  uint8_t keyReleased = 0;           // 1 after a key-off
  uint8_t effect = 0;                // effect number of the current row; 7Fh none
  uint8_t effectParam = 0;
  uint8_t previousEffect = 0;
  uint8_t lastParam = 0;                        // effect memory
  std::array<uint8_t, 0x27> parameterMemory{};  // by effect number 00h..26h, where each keeps its own
  uint8_t tickInRow = 0;                        // 0 on the row's own tick
  uint8_t retrigCounter = 0;                    // ticks since the last retrigger
  uint8_t retrigInterval = 0;                   // Rxy's y, where it keeps its own count
  uint8_t retrigVolumeChange = 0;               // Rxy's x, where it keeps its own count
  uint8_t vibratoPos = 0;                       // 0..255, wraps
  uint8_t vibratoDepth = 0;                     // 0..15
  uint8_t vibratoStep = 0;                      // speed * 4
  uint8_t vibratoWasActive = 0;                 // vibratoMode of the previous row
  uint8_t vibratoMode = 0;                      // 0 none, 1 effect, 2 volume column
  uint16_t vibratoFrequency = 0;                // sent instead of frequency while vibratoMode != 0
  uint8_t tremoloPos = 0;                       // 0..255, wraps
  uint8_t tremoloDepth = 0;                     // 0..15
  uint8_t tremoloStep = 0;                      // speed * 4
  uint8_t vibratoControl = 0;  // where each channel has its own: E4x's x (bit 2: notes keep the position)
  uint8_t tremoloControl = 0;  // the same of E7x
  uint32_t portaTarget = 0;    // period; linear mode (octave * 12 + semitone) * 64
  uint16_t portaSpeed = 0;     // speed * 4
  uint8_t tonePorta = 0;       // 1 = tone portamento on this row
  uint8_t portaDirection = 0;  // where it keeps its direction: 0 none, 1 up, 2 down
  uint8_t tremorCount = 0;     // ticks in the current phase
  uint8_t tremorOn = 0;        // 1 = sounding phase
  uint8_t tremorOnTicks = 0;
  uint8_t tremorOffTicks = 0;
  uint16_t tremorVolume = 0;  // restored while sounding
  uint8_t loopJump = 0;       // 1 = the pattern loop jumps at the next row start
  uint8_t loopCount = 0;      // repetitions left; 0 = no loop running
  uint16_t loopRow = 0;
  std::array<uint16_t, 3> arpeggioFrequency{};  // base, base + y, base + x
  uint16_t arpeggioStep = 0;                    // 0..2
  uint8_t arpeggioActive = 0;
  uint8_t arpeggioWasActive = 0;
  uint8_t glissando = 0;       // non-zero = tone portamento in whole semitones
  uint32_t pendingOffset = 0;  // points added to voiceStart at the next voice update
  uint32_t offsetStart = 0;    // bytes 9xx has moved the sample's start by (offsetMovesSampleStart)
  uint8_t voiceAction = 0;     // 0 nothing, 1 stop and load, 2 stop, load and start
  uint8_t voiceStopped = 0;    // 1 = the voice was stopped and not started again: it is silent
  uint8_t swapPending = 0;     // 1 = a sample named without a note waits for the playing one to end,
                               // 2 = and the playing one's loop is still to be ended
  uint8_t triggerAge = 0;      // interrupts since the last note start, wraps at 96
  uint8_t triggerNote = 0;     // 1 = this row starts a note
  uint8_t offsetWindow = 0;    // 1 = a sample offset may be taken
  uint8_t noteCut = 0;         // 1 = a cut stopped the note, until a note starts the voice again
  // IT's panning effects and the high offset.
  Waveform panbrelloWaveform = Waveform::Sine;
  uint8_t panbrelloPos = 0;       // 0..255, wraps
  uint8_t panbrelloSpeed = 0;     // table positions per tick
  uint8_t panbrelloDepth = 0;     // 0..15
  uint8_t panbrelloHold = 0;      // ticks the random waveform's value has left
  int16_t panbrelloOffset = 0;    // pan steps added to `panning`, -120..120
  uint8_t surround = 0;           // 1 = played in the centre until S90 or a panning command
  uint8_t highOffset = 0;         // the next sample offsets start this many 65536 points further
  uint8_t columnSlideMemory = 0;  // the volume column's slides, where they share one memory
};

// The engine variables and the 32 channel records.
struct EngineState {
  uint16_t orderCounter = 0;  // 1 + index of the order being played
  uint16_t row = 0;           // next row of the current pattern
  uint16_t decodedRow = 0;    // row last decoded
  uint16_t orderToDecode = 0;
  uint16_t rowToDecode = 0;
  uint16_t speed = 0;          // ticks per row; 0 = rows stop
  uint16_t tickCountdown = 0;  // ticks left in the current row
  uint8_t tempo = 0;           // beats per minute
  uint8_t pendingTempo = 0;    // set on the next tick where tempo changes wait a tick; 0 = none
  uint16_t globalVolume = 0;   // 0..64 (wideGlobalVolume: 0..128)
  uint8_t jumpPending = 0;     // 1 = a pattern break waits for the order logic
  uint16_t breakRow = 0;       // row at which the next pattern starts
  uint16_t lastBreakRow = 0;   // breakRow used when the current pattern was entered
  uint16_t jumpTarget = 0;     // orderCounter after the pending break
  uint8_t breakHold = 0;       // counts row starts after a break seen during a pattern delay
  uint8_t patternDelayActive = 0;
  uint8_t patternDelayCount = 0;  // row starts left in the delay
  uint16_t patternDelayRow = 0;
  uint8_t rowIsRepeat = 0;  // 1 while the row playing is a repeat by a pattern delay
  uint8_t globalLoopJump = 0;
  uint8_t globalLoopCount = 0;
  uint16_t globalLoopRow = 0;
  uint32_t ditherTick = 0;  // voice passes so far, which a dithered frequency takes its turns by
  Waveform vibratoTable = Waveform::Sine;
  Waveform tremoloTable = Waveform::Sine;

  std::array<Channel, kChannelCount> channels{};
  // Notes that go on after their channel started another, each on a card voice of its own.
  std::array<Channel, kChannelCount> backgroundNotes{};
  uint32_t backgroundInUse = 0;                           // bit n: backgroundNotes[n] plays
  std::array<uint32_t, kChannelCount> backgroundSince{};  // when each one began, in new notes
  uint32_t backgroundClock = 0;                           // counts the notes sent to the background
  // The row buffer the rows are decoded into is the song's (Song::rowBuffer), shared with the
  // loaders' row packer.
};

}  // namespace zorvan::player
