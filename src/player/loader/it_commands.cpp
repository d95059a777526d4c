#include "player/loader/it_commands.h"

#include <algorithm>

#include "player/loader/s3m_commands.h"

namespace zorvan::player {

namespace {

constexpr uint8_t kItNoteOff = 255;
constexpr uint8_t kItNoteCut = 254;
constexpr uint8_t kItLastNote = 119;

// IT's C-5 sounds at a sample's own rate, as the model's C-4 does: the model's note is an octave
// lower. The lowest octave has nothing below it in the model and sounds an octave higher.
uint8_t ModelNote(uint8_t note) {
  const unsigned octave = note / 12, semitone = note % 12;
  return static_cast<uint8_t>(16 * (octave == 0 ? 0 : octave - 1) + semitone);
}

// IT's vibrato without the old effects is half as deep as the model's: an even depth halves, an
// odd one goes to the fine vibrato at twice the depth.
void HalveVibrato(RowCell& cell) {
  const uint8_t depth = cell.parameter & 0x0F;
  if (depth % 2 == 0) {
    cell.parameter = static_cast<uint8_t>((cell.parameter & 0xF0) | depth / 2);
  } else {
    cell.effect = effect::FineVibrato;
    cell.parameter = static_cast<uint8_t>((cell.parameter & 0xF0) | std::min(15, 2 * depth));
  }
}

// The volume column: the model's column byte, or a command put into the effect column when that
// is free and the model's column has no such command. The column's vibrato depth is at the
// effect's scale, so halved as the effect is without the old effects.
void ConvertVolumeColumn(RowCell& cell, uint8_t v, bool oldEffects) {
  auto inEffect = [&cell](uint8_t code, uint8_t parameter) {
    if (cell.effect != effect::None) return false;
    cell.effect = code;
    cell.parameter = parameter;
    return true;
  };
  if (v <= 64) {
    cell.volume = v;
  } else if (v <= 74) {
    cell.volume = static_cast<uint8_t>(0x80 + (v - 65));  // fine up
  } else if (v <= 84) {
    cell.volume = static_cast<uint8_t>(0x70 + (v - 75));  // fine down
  } else if (v <= 94) {
    cell.volume = static_cast<uint8_t>(0x60 + (v - 85));  // slide up
  } else if (v <= 104) {
    cell.volume = static_cast<uint8_t>(0x50 + (v - 95));  // slide down
  } else if (v <= 114) {
    inEffect(effect::PortaDown, static_cast<uint8_t>(4 * (v - 105)));
  } else if (v <= 124) {
    inEffect(effect::PortaUp, static_cast<uint8_t>(4 * (v - 115)));
  } else if (v >= 128 && v <= 192) {
    cell.volume = static_cast<uint8_t>(0xB0 + std::min(15, (v - 128) / 4));  // set panning
  } else if (v >= 193 && v <= 202) {
    // Beside another effect it stays in the column, as its step of the speed table.
    const uint8_t step = static_cast<uint8_t>(v - 193);
    if (!inEffect(effect::TonePorta, kColumnPortaSpeed[step]))
      cell.volume = static_cast<uint8_t>(kColumnPortaStep + step);
  } else if (v >= 203 && v <= 212) {
    const uint8_t depth = static_cast<uint8_t>(v - 203);
    if (!oldEffects && inEffect(effect::Vibrato, depth)) {
      HalveVibrato(cell);
    } else if (cell.volume == kNoVolume) {
      cell.volume = static_cast<uint8_t>(0xA0 + (oldEffects ? depth : (depth + 1) / 2));  // vibrato depth
    }
  }
}

// Wxy: x0 up and 0y down on the ticks after the first, xF up and Fy down once; both nibbles set
// otherwise is no slide.
void GlobalVolumeSlide(RowCell& cell, uint8_t p) {
  const uint8_t up = p >> 4, down = p & 0x0F;
  if (down == 0x0F && up != 0) {
    cell.effect = effect::FineGlobalVolumeSlide, cell.parameter = static_cast<uint8_t>(up << 4);
  } else if (up == 0x0F && down != 0) {
    cell.effect = effect::FineGlobalVolumeSlide, cell.parameter = down;
  } else if (up == 0 || down == 0) {
    cell.effect = effect::GlobalVolumeSlide, cell.parameter = p;
  }
}

// The S commands IT reads differently from S3M; returns false for those it leaves to S3M's rules.
bool ConvertItSpecial(RowCell& cell, uint8_t sp, const ItCommandContext& context) {
  const uint8_t x = sp >> 4, y = sp & 0x0F;
  switch (x) {
    case 0x5:
      cell.effect = effect::PanbrelloWaveform, cell.parameter = y & 3;
      return true;
    case 0x6:
      if (y != 0) cell.effect = effect::TickDelay, cell.parameter = y;
      return true;
    case 0x7:
      if (y <= 12) cell.effect = effect::NoteActions, cell.parameter = y;
      if (y >= 4 && y <= 6 && context.backgroundWanted) *context.backgroundWanted = true;
      return true;
    case 0x9:  // only surround on and off; the rest of S9x does nothing
      if (y <= 1) cell.effect = effect::Surround, cell.parameter = y;
      return true;
    case 0xA:
      cell.effect = effect::HighOffset, cell.parameter = y;
      return true;
    default:
      return false;
  }
}

void ConvertCommand(RowCell& cell, uint8_t command, uint8_t p, uint8_t memory,
                    const ItCommandContext& context) {
  if (command > 26) return;
  const char letter = static_cast<char>('A' + command - 1);
  switch (letter) {
    case 'A':
      if (p != 0) cell.effect = effect::SetSpeed, cell.parameter = p;
      return;
    case 'B':
      cell.effect = effect::PositionJump;
      cell.parameter = context.orderRemap ? (*context.orderRemap)[p] : p;
      return;
    case 'C':
      cell.effect = effect::PatternBreak, cell.parameter = p;
      return;
    case 'T':
      if (p >= 0x20) {
        cell.effect = effect::SetTempo, cell.parameter = p;
      } else if ((p & 0x0F) != 0) {
        cell.effect = effect::TempoSlide, cell.parameter = p;
      }
      return;
    case 'V':
      if (p <= 0x80) cell.effect = effect::SetGlobalVolume, cell.parameter = p;
      return;
    case 'X':
      cell.effect = effect::SetPanning, cell.parameter = p;
      return;
    case 'M':
      if (p <= 64) cell.effect = effect::SetChannelVolume, cell.parameter = p;
      return;
    case 'N':
      cell.effect = effect::ChannelVolumeSlide, cell.parameter = p == 0 ? memory : p;
      return;
    case 'P':
      cell.effect = effect::ChannelPanningSlide, cell.parameter = p == 0 ? memory : p;
      return;
    case 'W':
      GlobalVolumeSlide(cell, p == 0 ? memory : p);
      return;
    case 'Y':
      cell.effect = effect::Panbrello, cell.parameter = p;
      return;
    case 'Z':
      return;
    case 'S':
      if (ConvertItSpecial(cell, p == 0 ? memory : p, context)) return;
      break;
    default:
      break;
  }
  cell.effect = static_cast<uint8_t>(command - 1);
  cell.parameter = p;
  ConvertS3mCommand(cell, memory);
  if (!context.oldEffects && cell.effect == effect::Vibrato) HalveVibrato(cell);
}

}  // namespace

void ConvertItCell(RowCell& cell, const ItCell& in, uint8_t memory, const ItCommandContext& context) {
  const bool cut = in.hasNote && in.note == kItNoteCut;
  if (in.hasNote && in.note <= kItLastNote) {
    cell.note = ModelNote(in.note);
  } else if (cut) {
    cell.note = kNoteCut;  // a volume in the column would not bring it back
  } else if (in.hasNote && in.note == kItNoteOff) {
    cell.note = kKeyOff;
  } else if (in.hasNote) {
    cell.note = kNoteFade;  // every other number fades the note
  }
  if (in.instrument != 0) cell.instrument = static_cast<uint8_t>(in.instrument - 1);
  if (in.command != 0) ConvertCommand(cell, in.command, in.parameter, memory, context);
  if (in.hasVolume && !cut) ConvertVolumeColumn(cell, in.volume, context.oldEffects);
}

}  // namespace zorvan::player
