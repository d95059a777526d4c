#pragma once

// A song built straight into the song model, with the engine started on it: a few channels, one
// pattern per call of AddPattern, and instruments written into emulated memory.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "player/engine/engine.h"
#include "player/gus/tables.h"
#include "player/loader/row_packer.h"
#include "player/player.h"

namespace zorvan::player::test {

struct Entry {
  int channel;
  RowCell cell;
};
using Row = std::vector<Entry>;

inline RowCell Note(uint8_t note, uint8_t instrument = 0, uint8_t effectNumber = effect::None,
                    uint8_t parameter = 0, uint8_t volume = kNoVolume) {
  return {note, instrument, effectNumber, parameter, volume};
}
inline RowCell Effect(uint8_t effectNumber, uint8_t parameter, uint8_t volume = kNoVolume) {
  return {kNoNote, kNoInstrument, effectNumber, parameter, volume};
}
inline RowCell Volume(uint8_t volume) { return {kNoNote, kNoInstrument, effect::None, 0, volume}; }

struct EngineRig {
  static constexpr uint32_t kInstrumentStore = 0x20000;
  static constexpr uint32_t kPatternStore = 0x40000;

  // The machine is half a megabyte: keep it off the stack.
  std::unique_ptr<machine::Machine> machineOwner = std::make_unique<machine::Machine>();
  machine::Machine& machine = *machineOwner;
  platform::Platform platform{machine};
  std::unique_ptr<Player> owner = std::make_unique<Player>(platform);
  Player& player = *owner;
  Song& song = player.song;
  EngineState& engine = player.engine;
  uint32_t instrumentWrite = kInstrumentStore;

  EngineRig() {
    player.gus.Config.port = 0;  // engine state only: no card
    song.format = ModuleFormat::kMod;
    song.initialGlobalVolume = 64;
    song.initialSpeed = 6;
    song.initialTempo = 125;
    song.panningEnabled = 1;
    song.minPeriod = 4;
    song.maxPeriod = 27392;
    song.restartOrder = 0;
    song.defaultChannelPanning.fill(kPanCentre);
    for (auto& last : song.patternLastRow) last = 63;
    player.loader.patternWrite = kPatternStore;
    player.gus.FrequencyConstant = 332528;
    player.gus.InterruptRate = 1250;
    BuildScaledVolumeTable(player.gus, 64);
  }

  // Appends a pattern of `rowCount` rows (the given rows first, the rest empty) and an order
  // entry playing it.
  void AddPattern(const std::vector<Row>& rows, int rowCount = 64) {
    const uint8_t number = static_cast<uint8_t>(song.patternCount);
    song.patterns[number] = NormalisedPointer(player.loader.patternWrite);
    song.patternLastRow[number] = static_cast<uint8_t>(rowCount - 1);
    for (int r = 0; r < rowCount; ++r) {
      if (r < static_cast<int>(rows.size())) {
        for (const Entry& entry : rows[r]) song.rowBuffer[entry.channel] = entry.cell;
      }
      AppendPackedRow(player);
    }
    song.patternCount = static_cast<uint16_t>(number + 1);
    song.orders[song.songLength++] = number;
  }

  // A single-sample instrument (kind 0) of 8-bit data at card address `cardStart`.
  void AddSampleInstrument(SampleRecord sample) {
    InstrumentRecord record;
    record.kind = 0;
    record.sampleCount = 1;
    WriteInstrument(platform.Memory(), instrumentWrite, record);
    song.instruments[song.instrumentCount++] = NormalisedPointer(instrumentWrite);
    WriteSample(platform.Memory(), instrumentWrite + kInstrumentRecordBytes, sample);
    instrumentWrite += InstrumentStoreBytes(0, 1) + 16;
  }

  // A multi-sample instrument (kind 1) whose key map names sample 0 for every key.
  void AddEnvelopeInstrument(const EnvelopeBlock& block, SampleRecord sample) {
    InstrumentRecord record;
    record.kind = 1;
    record.sampleCount = 1;
    WriteInstrument(platform.Memory(), instrumentWrite, record);
    song.instruments[song.instrumentCount++] = NormalisedPointer(instrumentWrite);
    WriteEnvelopeBlock(platform.Memory(), EnvelopeBlockAddress(instrumentWrite), block);
    WriteSample(platform.Memory(), SampleRecordAddress(platform.Memory(), instrumentWrite, 0), sample);
    instrumentWrite += InstrumentStoreBytes(1, 1) + 16;
  }

  static SampleRecord PlainSample(uint8_t volume = 64) {
    SampleRecord sample;
    sample.cardStart = 0x1000;
    sample.length = 0x4000;
    sample.storedLength = 0x4000;
    sample.volume = volume;
    sample.periodScale = 4096;
    sample.panning = 0x80;
    return sample;
  }

  void Start() {
    if (song.channelCount == 0) song.channelCount = 1;
    InitEngineVariables(player);
    InitChannels(player, 36);
  }

  // Runs ticks until the first row tick has happened (the countdown starts at the speed).
  void StartAndPlayFirstRow() {
    Start();
    for (int i = 0; i < engine.speed; ++i) PlayerTick(player);
  }

  void Ticks(int count) {
    for (int i = 0; i < count; ++i) PlayerTick(player);
  }

  Channel& Ch(int i) { return engine.channels[i]; }
};

struct EngineFixture : ::testing::Test, EngineRig {};

}  // namespace zorvan::player::test
