#include "player/gus/card_memory.h"

#include "player/gus/card_io.h"

namespace zorvan::player {

namespace {

void SetDramAddress(Player& player, uint32_t address) {
  WriteRegister16(player, card_reg::kDramAddressLow, static_cast<uint16_t>(address));
  WriteRegister8(player, card_reg::kDramAddressHigh, static_cast<uint8_t>(address >> 16));
}

// Copies the bytes at `source` to the spare place after a sample's end.
void CopyCardBytes(Player& player, uint32_t source, uint32_t target, int count) {
  for (int i = 0; i < count; ++i) {
    WriteCardByte(player, target + i, ReadCardByte(player, source + i));
  }
}

void FixLoopEnd(Player& player, const SampleRecord& sample) {
  const bool sixteenBit = sample.is16Bit == 1;
  const int width = sixteenBit ? 2 : 1;
  // A sample without a place, or too short to have a last sample, has nothing to repeat.
  if (!HasCardPlace(sample) || sample.length < static_cast<uint32_t>(width)) return;
  const uint32_t end = sample.cardStart + sample.length;
  if (end + width > kCardMemoryBytes) return;
  // A voice that reaches the end of a sample without a loop stops on the place after it and goes
  // on putting out what it finds there, at its volume: silence, not the last sample held as a
  // level (covered by OneShotSampleEndsInSilence).
  if (sample.loopMode == 0) {
    for (int i = 0; i < width; ++i) WriteCardByte(player, end + i, 0);
    return;
  }
  // A looping voice reads the place after the end as the loop's next sample; a ping-pong 16-bit
  // sample gets its last sample there.
  const bool fromLoopStart = !sixteenBit || sample.loopMode == 1;
  const uint32_t source = fromLoopStart ? sample.cardStart + sample.loopStart : end - width;
  CopyCardBytes(player, source, end, width);
}

}  // namespace

void WriteCardByte(Player& player, uint32_t address, uint8_t value) {
  SetDramAddress(player, address);
  CardOut8(player, card_port::kDramData, value);
}

uint8_t ReadCardByte(Player& player, uint32_t address) {
  SetDramAddress(player, address);
  return CardIn8(player, card_port::kDramData);
}

void FixLoopEnds(Player& player) {
  const AddressSpace& memory = player.platform.Memory();
  const Song& song = player.song;
  const unsigned instruments = std::min<unsigned>(song.instrumentCount, kMaxInstruments);
  for (unsigned i = 0; i < instruments; ++i) {
    if (IsNull(song.instruments[i])) continue;
    const uint32_t instrumentAt = song.instruments[i].Linear();
    const InstrumentRecord instrument = ReadInstrument(memory, instrumentAt);
    const unsigned samples = std::min<unsigned>(instrument.sampleCount, kMaxSamplesPerInstrument);
    for (unsigned s = 0; s < samples; ++s) {
      FixLoopEnd(player, ReadSample(memory, SampleRecordAddress(memory, instrumentAt, s)));
    }
  }
}

}  // namespace zorvan::player
