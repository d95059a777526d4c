#include "info.h"

#include <bitset>
#include <cmath>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

#include "load_report.h"
#include "machine/machine.h"
#include "media/cp437.h"
#include "platform/platform.h"
#include "player/gus/config.h"
#include "player/listening_load.h"
#include "player/loader/load_module.h"
#include "player/module_run.h"
#include "player/player.h"
#include "player/song_scan.h"

namespace zorvan::play {

namespace {

using Json = nlohmann::ordered_json;
using player::Player;

double Milliseconds(double seconds) { return std::round(seconds * 1000) / 1000; }

// The key: value fields, in the order they are printed.
Json SongFields(Player& player, const player::SongScan& scan) {
  const player::Song& song = player.song;
  const machine::AddressSpace& memory = player.platform.Memory();
  uint32_t cardBytes = 0;
  for (uint32_t used : song.BankUsage) cardBytes += used;
  unsigned samples = 0;
  std::bitset<256> itSamples;  // an IT file's instruments share its samples
  for (unsigned i = 0; i < song.instrumentCount; ++i) {
    const unsigned count = player::ReadInstrument(memory, song.instruments[i].Linear()).sampleCount;
    for (unsigned s = 0; s < count && s < player::kMaxSamplesPerInstrument; ++s)
      itSamples.set(song.sampleNumbers[i][s]);
    samples += count;
  }
  if (song.format == player::ModuleFormat::kIt) samples = static_cast<unsigned>(itSamples.count());
  Json fields;
  fields["format"] = player::FormatName(song.format);
  fields["variant"] = PrintableName(song.variant);
  fields["title"] = PrintableName(song.title);
  fields["channels"] = song.channelCount;
  fields["file_channels"] = song.fileChannelCount;
  fields["voices"] = player::CardVoicesOf(song);
  fields["song_length"] = song.songLength;
  fields["restart"] = song.restartOrder;
  fields["patterns"] = song.patternCount;
  fields["instruments"] = song.instrumentCount;
  fields["samples"] = samples;
  fields["card_bytes"] = cardBytes;
  fields["linear"] = unsigned{song.linearFrequencies};
  fields["speed"] = unsigned{song.initialSpeed};
  fields["tempo"] = unsigned{song.initialTempo};
  fields["rules"] = player::RuleSetName(player.ruleSet);
  Json switches = Json::array();
  for (const player::RuleSwitch& rule : player::kRuleSwitches) {
    if (player.rules.*rule.field) switches.push_back(rule.name);
  }
  fields["rule_switches"] = switches;
  fields["duration"] = Milliseconds(scan.passSeconds);
  fields["loops_to"] = scan.end == player::SongEnd::kLoops ? Json(scan.loopOrder) : Json(nullptr);
  fields["missing_bytes"] = player::MissingSampleBytes(player.notes);
  fields["cut_samples"] = JoinedOrNone(CutSamples(player));
  fields["lost_instruments"] = player.notes.lostInstruments;
  fields["card_fit"] = JoinedOrNone(ReducedSamples(player));
  fields["left_out"] = JoinedOrNone(LeftOutSamples(player));
  return fields;
}

// The instruments with their samples, the order table and the song's message.
void AddSongTables(Player& player, Json& fields) {
  const player::Song& song = player.song;
  fields["message"] = Json(MessageLines(song.message));
  const machine::AddressSpace& memory = player.platform.Memory();
  Json instruments = Json::array();
  for (unsigned i = 0; i < song.instrumentCount; ++i) {
    const uint32_t at = song.instruments[i].Linear();
    const player::InstrumentRecord instrument = player::ReadInstrument(memory, at);
    Json samples = Json::array();
    std::bitset<256> listed;  // an IT instrument's slots that play one sample at several transpositions
    for (unsigned s = 0; s < instrument.sampleCount && s < player::kMaxSamplesPerInstrument; ++s) {
      const uint8_t number = song.sampleNumbers[i][s];
      if (number != 0 && listed.test(number)) continue;
      listed.set(number);
      const player::SampleRecord sample =
          player::ReadSample(memory, player::SampleRecordAddress(memory, at, s));
      const bool looped = (sample.loopMode & 1) != 0;
      const player::SampleNote& note = player.notes.Of(i, s);
      const std::string reduction = SampleReduction(note);
      samples.push_back({{"name", PrintableName(sample.name)},
                         {"length", sample.storedLength},
                         {"loop", looped ? ((sample.loopMode & 2) ? "ping-pong" : "forward") : "none"},
                         {"loop_start", looped ? Json(sample.loopStart) : Json(nullptr)},
                         {"loop_end", looped ? Json(sample.length) : Json(nullptr)},
                         {"bits", sample.is16Bit == 1 ? 16 : 8},
                         {"on_card", note.placed != 0},
                         {"fit", reduction.empty() ? Json(nullptr) : Json(reduction)},
                         {"missing_bytes", note.missingBytes}});
      if (number != 0) samples.back()["number"] = number;
    }
    instruments.push_back({{"name", PrintableName(instrument.name)}, {"samples", samples}});
  }
  fields["instrument_table"] = instruments;
  Json orders = Json::array();
  for (unsigned i = 0; i < song.songLength && i < song.orders.size(); ++i) orders.push_back(song.orders[i]);
  fields["order_table"] = orders;
}

std::string RecordText(const Json& record) {
  std::string text;
  for (const auto& [key, value] : record.items())
    text += (text.empty() ? "" : ",") + key + "=" + value.dump();
  return text;
}

void PrintText(const Json& fields, std::ostream& out) {
  for (const auto& [key, value] : fields.items()) {
    out << key << ": ";
    if (value.is_string()) {
      out << value.get<std::string>();
    } else if (value.is_array()) {
      // A list of names (or of records, written key=value,key=value): separated by spaces, "none"
      // when empty.
      std::string names;
      for (const Json& name : value) {
        if (!names.empty()) names += ' ';
        names += name.is_object() ? RecordText(name) : name.get<std::string>();
      }
      out << (names.empty() ? "none" : names);
    } else if (value.is_null()) {
      out << "none";
    } else {
      out << value.dump();
    }
    out << '\n';
  }
}

// Each subsong's first order and the length of its pass ("order=0,seconds=291.5" as text).
Json SubsongFields(Player& player, uint8_t cardTimer) {
  Json subsongs = Json::array();
  for (const uint16_t order : player::FindSubsongs(player, cardTimer)) {
    const double seconds = player::ScanSong(player, order, cardTimer).passSeconds;
    subsongs.push_back({{"order", order}, {"seconds", std::round(seconds * 1000) / 1000}});
  }
  return subsongs;
}

bool PrintOne(const std::string& file, const PlayOptions& options, bool json, std::ostream& out) {
  machine::Machine machine(options.machine);
  platform::Platform platform(machine);
  auto player = std::make_unique<Player>(platform);
  // The card sits where the machine put it, as ULTRASND would say.
  player::SetGusPort(*player, machine.Config().gusPort);
  player::SetGusDma(*player, machine.Config().gusDma);
  player::SetGusIrq(*player, machine.Config().gusIrq);
  std::error_code ignored;
  const bool directory = std::filesystem::is_directory(file, ignored);
  player->ruleSet = options.playback.rules;  // as the play itself loads it
  const player::PlayerError result = directory
                                         ? player::PlayerError::kFileNotFound
                                         : player::LoadForListening(machine, *player, file, 1, options.load);
  Json fields;
  fields["file"] = file;
  fields["result"] = unsigned(result);
  if (result != player::PlayerError::kOk) {
    fields["error"] = directory ? std::string("is a directory, not a module")
                                : std::string(player::PlayerErrorMessage(result));
  } else {
    player::UsePlayRules(*player, options.playback.rules);
    player::FitVoicesToSong(*player, options.playback.useCardTimer);
    // The whole song, from order 0, whatever order a play would start at.
    fields.update(SongFields(*player, player::ScanSong(*player, 0, options.playback.useCardTimer)));
    fields["subsongs"] = SubsongFields(*player, options.playback.useCardTimer);
    if (json) AddSongTables(*player, fields);
    player::ReleaseSongStores(*player);
  }
  if (json) {
    out << fields.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  } else {
    PrintText(fields, out);
  }
  return result == player::PlayerError::kOk;
}

}  // namespace

int PrintModuleInfo(const PlayOptions& options, bool json, std::ostream& out) {
  bool allLoaded = true;
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (i > 0 && !json) out << '\n';
    allLoaded = PrintOne(options.files[i], options, json, out) && allLoaded;
  }
  return allLoaded ? 0 : 1;
}

}  // namespace zorvan::play
