#include "load_report.h"

#include "player/listening_load.h"

namespace zorvan::play {

namespace {

// Every sample the load met, in order, with `take` deciding what of it to list.
template <typename Take>
std::vector<std::string> ListSamples(const player::Player& player, Take take) {
  std::vector<std::string> list;
  for (unsigned i = 0; i < player::kMaxInstruments; ++i) {
    for (unsigned s = 0; s < player::kMaxSamplesPerInstrument; ++s) {
      const player::SampleNote& note = player.notes.Of(i, s);
      if (!note.seen) continue;
      if (const std::string item = take(note, SampleLabel(player.song, i, s)); !item.empty())
        list.push_back(item);
    }
  }
  return list;
}

}  // namespace

std::string SampleLabel(const player::Song& song, unsigned instrument, unsigned slot) {
  // An IT file's samples go by their own numbers: its instruments' slots share them.
  if (song.format == player::ModuleFormat::kIt)
    return std::to_string(
        song.sampleNumbers[instrument % player::kMaxInstruments][slot % player::kMaxSamplesPerInstrument]);
  std::string label = std::to_string(instrument + 1);
  if (song.format == player::ModuleFormat::kXm) label += "." + std::to_string(slot + 1);
  return label;
}

std::string SampleReduction(const player::SampleNote& note) {
  std::string text = note.wide && note.to8Bit ? "8-bit" : "";
  if (note.halvings > 0) {
    if (!text.empty()) text += ", ";
    text += "1/" + std::to_string(1u << note.halvings) + " rate";
  }
  return text;
}

std::vector<std::string> CutSamples(const player::Player& player) {
  return ListSamples(player, [](const player::SampleNote& note, const std::string& label) {
    return note.missingBytes > 0 ? label : std::string();
  });
}

std::vector<std::string> ReducedSamples(const player::Player& player) {
  return ListSamples(player, [](const player::SampleNote& note, const std::string& label) {
    const std::string reduction = SampleReduction(note);
    return reduction.empty() ? reduction : label + " (" + reduction + ")";
  });
}

std::vector<std::string> LeftOutSamples(const player::Player& player) {
  return ListSamples(player, [](const player::SampleNote& note, const std::string& label) {
    return note.placed ? std::string() : label;
  });
}

std::string JoinedOrNone(const std::vector<std::string>& items) {
  if (items.empty()) return "none";
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string CutWarning(const player::Player& player) {
  const uint64_t missing = player::MissingSampleBytes(player.notes);
  if (missing == 0) return {};
  std::string text = "the file is cut short: " + std::to_string(missing) +
                     " bytes of sample data are missing and play as silence (samples cut: " +
                     JoinedOrNone(CutSamples(player));
  if (const unsigned lost = player.notes.lostInstruments; lost > 0) {
    const unsigned count = player.song.instrumentCount;
    text += lost == 1 ? "; instrument " + std::to_string(count) + " is not in the file"
                      : "; instruments " + std::to_string(count - lost + 1) + " to " + std::to_string(count) +
                            " are not in the file";
  }
  return text + ")";
}

std::string FitWarning(const player::Player& player) {
  const std::vector<std::string> reduced = ReducedSamples(player);
  const std::vector<std::string> leftOut = LeftOutSamples(player);
  if (reduced.empty() && leftOut.empty()) return {};
  std::string text = "the samples do not fit the card's 1 MB as they stand";
  if (!reduced.empty()) text += "; fitted to it: " + JoinedOrNone(reduced);
  if (!leftOut.empty()) text += "; left out (silent): " + JoinedOrNone(leftOut);
  return text;
}

}  // namespace zorvan::play
