#include "player/loader/xm_cells.h"

namespace zorvan::player {

namespace {

constexpr uint8_t kXmNoEffectType = 0x7F;

// Xxy: X1y and X2y are the extra-fine portamentos; X6y (y > 0), which files from later trackers
// hold, makes the row y ticks longer where the rules say so; the rest plays nothing here.
void ConvertXmExtension(uint8_t parameter, RowCell& cell, bool tickDelays) {
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  if (x == 1 || x == 2) {
    cell.effect = static_cast<uint8_t>(0x20 + x);
    cell.parameter = y;
  } else if (x == 6 && y != 0 && tickDelays) {
    cell.effect = effect::TickDelay;
    cell.parameter = y;
  }
}

}  // namespace

uint8_t XmNote(uint8_t note) {
  if (note == 97) return kKeyOff;
  if (note == 0 || note > 97) return kNoNote;  // 98 and above are no notes of the format
  return static_cast<uint8_t>((((note - 1) / 12) << 4) | ((note - 1) % 12));
}

void ConvertXmEffect(uint8_t type, uint8_t parameter, RowCell& cell, bool tickDelays) {
  const uint8_t x = parameter >> 4;
  const uint8_t y = parameter & 0x0F;
  auto set = [&cell](uint8_t code, uint8_t value) {
    cell.effect = code;
    cell.parameter = value;
  };
  set(effect::None, 0);
  switch (type) {
    case kXmNoEffectType:
      if (parameter != 0) set(effect::Arpeggio, parameter);
      return;
    case 0x0C: {
      const uint8_t volume = parameter > 0x40 ? 0x40 : parameter;
      if (cell.volume == kNoVolume)
        cell.volume = volume;
      else
        set(effect::SetVolume, volume);
      return;
    }
    case 0x0D:
      set(effect::PatternBreak, static_cast<uint8_t>(10 * x + y));
      return;
    case 0x0E:
      // An XM finetune nibble counts from 8 = none (E53 is five steps flat); the engine reads the
      // nibble as a signed one, 8..15 negative, so the XM reading moves by eight.
      set(static_cast<uint8_t>(0x10 + x), x == 0x5 ? static_cast<uint8_t>(y ^ 0x08) : y);
      return;
    case 0x0F:
      set(parameter >= 0x20 ? effect::SetTempo : effect::SetSpeed, parameter);
      return;
    case 0x10:
      set(effect::SetGlobalVolume, parameter);
      return;
    case 0x11:
      set(effect::GlobalVolumeSlide, parameter);
      return;
    case 0x14:
      set(effect::KeyOff, parameter);
      return;
    case 0x15:
      set(effect::SetEnvelopePosition, parameter);
      return;
    case 0x19:
      set(effect::PanningSlide, parameter);
      return;
    case 0x1B:
      set(effect::MultiRetrigger, parameter);
      return;
    case 0x1D:
      set(effect::Tremor, parameter);
      return;
    case 0x21:
      ConvertXmExtension(parameter, cell, tickDelays);
      return;
    default:
      if (type <= 0x0B) set(type, parameter);  // 0..B keep their numbers
      return;
  }
}

RowCell ReadXmCell(ByteReader& data, bool tickDelays) {
  RowCell cell;
  if (data.AtEnd()) return cell;
  const uint8_t first = data.U8();
  // A flag byte (bit 7) says which fields follow; otherwise it is the note of a full cell.
  const uint8_t fields = (first & 0x80) ? first : 0x1F;
  const uint8_t note = (first & 0x80) ? ((fields & 0x01) ? data.U8() : 0) : first;
  const uint8_t instrument = (fields & 0x02) ? data.U8() : 0;
  const bool hasVolume = fields & 0x04;
  const uint8_t volume = hasVolume ? data.U8() : 0;
  const bool hasType = fields & 0x08;
  uint8_t type = hasType ? data.U8() : kXmNoEffectType;
  if (hasType && type == kXmNoEffectType) type = 0x80;  // a stored 7Fh is an unknown type
  const uint8_t parameter = (fields & 0x10) ? data.U8() : 0;

  cell.note = XmNote(note);
  cell.instrument = instrument == 0 ? kNoInstrument : static_cast<uint8_t>(instrument - 1);
  if (hasVolume) cell.volume = static_cast<uint8_t>(volume - 0x10);
  ConvertXmEffect(type, parameter, cell, tickDelays);
  return cell;
}

}  // namespace zorvan::player
