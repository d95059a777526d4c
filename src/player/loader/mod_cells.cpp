#include "player/loader/mod_cells.h"

namespace zorvan::player {

uint8_t ModPeriodToNote(uint16_t period) {
  if (period == 0) return kNoNote;
  unsigned octavesDown = 0;
  while (period >= kModPeriodTableSize) {
    period /= 2;
    ++octavesDown;
  }
  return static_cast<uint8_t>(kModPeriodNotes[period] - 0x10 * octavesDown);
}

namespace {

// 0..80h spread over 0..FFh; A4h is the old surround code, taken as the centre.
bool ModPanning(uint8_t value, uint8_t& position) {
  if (value == 0xA4) {
    position = 0x7F;
    return true;
  }
  if (value > 0x80) return false;
  position = static_cast<uint8_t>((value * 510) / 256);
  return true;
}

}  // namespace

void ConvertModEffect(uint8_t command, uint8_t parameter, RowCell& cell) {
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  switch (command) {
    case 0x0:
      if (parameter != 0) set(effect::Arpeggio, parameter);
      break;
    case 0x5:
      set(parameter ? effect::TonePortaVolumeSlide : effect::TonePorta, parameter);
      break;
    case 0x6:
      set(parameter ? effect::VibratoVolumeSlide : effect::Vibrato, parameter);
      break;
    case 0x8: {
      uint8_t position = 0;
      if (ModPanning(parameter, position)) set(effect::SetPanning, position);
      break;
    }
    case 0xC:
      cell.volume = parameter > 64 ? 64 : parameter;
      break;
    case 0xD:
      set(effect::PatternBreak, static_cast<uint8_t>(10 * x + y));
      break;
    case 0xE:
      if (x == 0x8)
        set(effect::SetPanning, static_cast<uint8_t>(y * 17));
      else if (x == 0xD)
        set(effect::NoteDelay, static_cast<uint8_t>(y + 0x80));
      else
        set(static_cast<uint8_t>(0x10 + x), y);
      break;
    case 0xF:
      set(parameter < 0x20 ? effect::SetSpeed : effect::SetTempo, parameter);
      break;
    default:
      set(command, parameter);
      break;  // 1, 2, 3, 4, 7, 9, A, B keep their numbers
  }
}

RowCell ConvertModCell(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  RowCell cell;
  cell.note = ModPeriodToNote(static_cast<uint16_t>(((b0 & 0x0F) << 8) | b1));
  const uint8_t instrument = (b0 & 0xF0) | (b2 >> 4);
  cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
  ConvertModEffect(b2 & 0x0F, b3, cell);
  return cell;
}

}  // namespace zorvan::player
