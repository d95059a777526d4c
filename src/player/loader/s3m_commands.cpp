#include "player/loader/s3m_commands.h"

namespace zorvan::player {

namespace {

struct Converted {
  uint8_t effect;
  uint8_t parameter;
};

constexpr Converted kNone{effect::None, 0};

Converted VolumeSlide(uint8_t p, uint8_t m) {
  const uint8_t x = p >> 4, y = p & 0x0F;
  const Converted slide{effect::VolumeSlide, y != 0 ? y : p};
  if (m == 0xF0 || m == 0x0F) return slide;
  if ((m & 0x0F) == 0x0F) return {effect::FineVolumeUp, x};
  if ((m & 0xF0) == 0xF0) return {effect::FineVolumeDown, y};
  return slide;
}

Converted Portamento(uint8_t p, uint8_t m, uint8_t coarse, uint8_t extraFine, uint8_t fine) {
  if (m < 0xE0) return {coarse, p};
  if (m < 0xF0) return {extraFine, static_cast<uint8_t>(p & 0x0F)};
  return {fine, static_cast<uint8_t>(p & 0x0F)};
}

Converted Special(uint8_t p, uint8_t m) {
  if (p == 0) p = m;
  const uint8_t y = p & 0x0F;
  switch (p >> 4) {
    case 0x0:
      return {effect::Filter, y};
    case 0x1:
      return {effect::Glissando, y};
    case 0x2:
      return {effect::SetFinetune, y};
    case 0x3:
      return {effect::VibratoWaveform, y};
    case 0x4:
      return {effect::TremoloWaveform, y};
    case 0x8:
      return {effect::SetPanning, static_cast<uint8_t>(y * 17)};
    case 0xB:
      return {effect::PatternLoop, static_cast<uint8_t>(y + 0x80)};
    case 0xC:
      return {effect::NoteCut, y};
    case 0xD:
      return {effect::NoteDelay, y};
    case 0xE:
      return {effect::PatternDelay, y};
    case 0xF:
      return {effect::InvertLoop, y};
    default:
      return kNone;  // S5, S6, S7, S9, SA
  }
}

Converted Panning(uint8_t p) {
  if (p == 0xA4) return {effect::SetPanning, 0x7F};
  if (p > 0x80) return kNone;
  return {effect::SetPanning, static_cast<uint8_t>((p * 510) / 256)};
}

Converted Convert(char command, uint8_t p, uint8_t m) {
  switch (command) {
    case 'A':
      return {effect::SetSpeed, p};
    case 'B':
      return {effect::PositionJump, p};
    case 'C':
      return {effect::PatternBreak, static_cast<uint8_t>(10 * (p >> 4) + (p & 0x0F))};
    case 'D':
      return VolumeSlide(p, m);
    case 'E':
      return Portamento(p, m, effect::PortaDown, effect::ExtraFinePortaDown, effect::FinePortaDown);
    case 'F':
      return Portamento(p, m, effect::PortaUp, effect::ExtraFinePortaUp, effect::FinePortaUp);
    case 'G':
      return {effect::TonePorta, p};
    case 'H':
      return {effect::Vibrato, static_cast<uint8_t>((p & 0x0F) == 0 ? 0 : p)};
    case 'I':
      return {effect::Tremor, p};
    case 'J':
      return {effect::Arpeggio, p};
    case 'K':
      return {effect::VibratoVolumeSlide, p};
    case 'L':
      return {effect::TonePortaVolumeSlide, p};
    case 'O':
      return {effect::SampleOffset, p};
    case 'Q':
      return {effect::Retrigger, p};
    case 'R':
      return {effect::Tremolo, p};
    case 'S':
      return Special(p, m);
    case 'T':
      return {effect::SetTempo, p};
    case 'U':
      return {effect::FineVibrato, p};
    case 'V':
      return {effect::SetGlobalVolume, p};
    case 'X':
      return Panning(p);
    case 'Z':
      return {effect::SetPanning, static_cast<uint8_t>(p * 17)};
    default:
      return kNone;  // M, N, P, W, Y and everything past Z
  }
}

}  // namespace

void ConvertS3mCommand(RowCell& cell, uint8_t memory) {
  if (cell.effect == effect::None) {
    cell.parameter = 0;  // an info byte without a command does nothing
    return;
  }
  const char command = static_cast<char>('A' + cell.effect);
  const Converted converted = Convert(command, cell.parameter, memory);
  cell.effect = converted.effect;
  cell.parameter = converted.parameter;
}

}  // namespace zorvan::player
