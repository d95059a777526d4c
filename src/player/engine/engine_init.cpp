// Playback start values, the restart at an order and the position query.

#include "player/engine/driver_calls.h"
#include "player/engine/effects.h"
#include "player/engine/engine.h"
#include "player/player.h"

namespace zorvan::player {
namespace {

constexpr uint32_t kUnityPeriodScale = 4096;
constexpr uint32_t kStartPeriod = 13696;

// Fields both the start of playback and a restart at an order give a channel.
void ResetChannelPosition(Channel& channel) {
  channel.instrument = channel.previousInstrument = 0xFF;
  channel.effect = channel.previousEffect = effect::None;
  channel.effectParam = channel.lastParam = 0;
  channel.periodScale = kUnityPeriodScale;
  channel.period = kStartPeriod;
}

struct DefaultPan {
  uint8_t panning;  // 0..255
  uint8_t cardPan;  // byte for the voice's pan register
};

// Explicit positions keep their code as the card byte; left, centre and right sit the
// separation away from the centre.
DefaultPan DefaultPanOf(uint8_t code, uint8_t separation) {
  if (code & kPanExplicit) return {static_cast<uint8_t>((code & 0x0F) * 17), code};
  const int sum = static_cast<int8_t>(code - 1) * static_cast<int8_t>(separation) + 128;
  const uint16_t word = static_cast<uint16_t>(sum);
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 4)};
}

}  // namespace

void InitEngineVariables(Player& player) {
  const Song& song = player.song;
  EngineState& engine = player.engine;
  const auto channels = engine.channels;
  engine = EngineState{};
  engine.channels = channels;  // cleared separately, with interrupts off
  engine.globalVolume = song.initialGlobalVolume;
  engine.speed = engine.tickCountdown = song.initialSpeed != 0 ? song.initialSpeed : 6;
  engine.tempo = song.initialTempo;
  TempoToIncrement(player, engine.tempo);
  engine.row = 0;
  engine.orderCounter = 1;
  engine.vibratoTable = engine.tremoloTable = Waveform::Sine;
}

void InitChannels(Player& player, uint8_t panSeparation) {
  EngineState& engine = player.engine;
  engine.channels.fill(Channel{});
  engine.backgroundInUse = 0;
  for (uint8_t i = 0; i < kChannelCount; ++i) engine.channels[i].voice = i;
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = engine.channels[i];
    ResetChannelPosition(channel);
    const DefaultPan pan = DefaultPanOf(player.song.defaultChannelPanning[i], panSeparation);
    channel.panning = channel.outputPanning = pan.panning;
    channel.channelVolume = player.song.defaultChannelVolume[i];
    SelectVoice(player, static_cast<uint8_t>(i));
    SetVoicePan(player, pan.cardPan);
  }
}

// Covered by PlayFromOrderRestartsRowZero.
void RestartAtOrder(Player& player, int16_t order) {
  EngineState& engine = player.engine;
  if (order != -1) {
    if (order < 0 || order + 1 > player.song.songLength) return;
    engine.orderCounter = static_cast<uint16_t>(order + 1);
  }
  engine.row = 0;
  engine.decodedRow = 0;
  for (int voice = player.gus.ActiveVoices - 1; voice >= 0; --voice) {
    SelectVoice(player, static_cast<uint8_t>(voice));
    StopVoice(player);
  }
  engine.backgroundInUse = 0;  // their voices are stopped
  const uint16_t count = player.song.channelCount;
  for (uint16_t i = 0; i < count && i < kChannelCount; ++i) {
    Channel& channel = engine.channels[i];
    ResetChannelPosition(channel);
    channel.volume = 0;
    channel.tickInRow = 0;
    channel.tonePorta = 0;
    channel.loopCount = 0;
    channel.loopJump = 0;
  }
  engine.patternDelayActive = 0;
  engine.patternDelayRow = 0;
  engine.patternDelayCount = 0;
}

uint16_t PlayingOrder(const Player& player) {
  const uint16_t counter = player.engine.orderCounter;
  return counter == 0 ? uint16_t{0} : static_cast<uint16_t>(counter - 1);
}

PitchMode PitchModeOf(const Player& player) {
  const Song& song = player.song;
  // Limits such as the Amiga's hold a slide far above 0: there it never stops the note.
  constexpr uint32_t kLowestUnlimitedPeriod = 64;
  return {song.linearFrequencies != 0,
          song.minPeriod,
          song.maxPeriod,
          player.gus.FrequencyConstant,
          player.rules.frequencyFromExactPeriod,
          player.rules.slidPitchRoundsToNearestSemitone,
          player.rules.periodSlidToZeroStops && song.minPeriod < kLowestUnlimitedPeriod};
}

uint8_t VoiceOf(const Player&, const Channel& channel) { return channel.voice; }

}  // namespace zorvan::player
