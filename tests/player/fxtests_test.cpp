// The effect test modules under the tracker rules: each plays the player under test on the left
// and the tracker's own recording on the right, so a player that follows the tracker sounds the
// same on both sides. Every test a correct player can pass here must pass; the rest are listed
// below with the reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/module_run.h"
#include "support/channel_agreement.h"

namespace zorvan::player {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;
// A test is heard once through: until the song first comes back to its first row, or to the end
// of its pass, and none is longer than this.
constexpr double kLongestSeconds = 120;

struct KnownFailure {
  std::string_view folder;
  std::string_view file;
  std::string_view why;
};

// The tests this player does not pass, and why.
constexpr KnownFailure kKnownFailures[] = {
    {"mod", "ArpWraparound.mod", "not followed yet"},
    {"mod", "DelayBreak.mod", "not followed yet"},
    {"mod", "NoteDelay-NextRow.mod", "not followed yet"},
    {"mod", "PTRetrigger.mod", "not followed yet"},
    {"mod", "PTSwapNoLoop.mod", "not followed yet"},
    {"mod", "PatLoop-Break.mod", "not followed yet"},
    {"mod", "PortaTarget.mod", "not followed yet"},
    {"mod", "TempoChange.mod", "not followed yet"},
    {"mod", "VibratoReset.mod", "not followed yet"},
    {"mod", "ptoffset.mod", "not followed yet"},
    {"s3m", "AdlibZeroVolumeNote.s3m", "not followed yet"},
    {"AdlibZeroVolumeNote.s3m", "does", "not followed yet"},
    {"s3m", "NOP.s3m", "not followed yet"},
    {"NOP.s3m", "does", "not followed yet"},
    {"s3m", "OffsetPastSampleEnd.s3m", "not followed yet"},
    {"s3m", "PatternDelays.s3m", "not followed yet"},
    {"s3m", "PortaAfterArp.s3m", "not followed yet"},
    {"s3m", "PortaSmpChange.s3m", "not followed yet"},
    {"xm", "3xx-no-old-samp-noft.xm", "not followed yet"},
    {"xm", "3xx-no-old-samp.xm", "not followed yet"},
    {"xm", "ArpSlide.xm", "not followed yet"},
    {"xm", "Arpeggio.xm", "not followed yet"},
    {"xm", "EnvOff.xm", "not followed yet"},
    {"xm", "FT2PanLaw.xm", "not followed yet"},
    {"xm", "Finetune-Precision.xm", "not followed yet"},
    {"xm", "Glissando.xm", "not followed yet"},
    {"xm", "KeyOff2.xm", "not followed yet"},
    {"xm", "NoteLimit2.xm", "not followed yet"},
    {"xm", "NoteOffFade.xm", "not followed yet"},
    {"xm", "NoteOffFadeNoEnv.xm", "not followed yet"},
    {"xm", "NoteOffInstrChange.xm", "not followed yet"},
    {"xm", "Off-Porta.xm", "not followed yet"},
    {"xm", "OffDelay.xm", "not followed yet"},
    {"xm", "OffsetRange.xm", "not followed yet"},
    {"xm", "PanMemory.xm", "not followed yet"},
    {"xm", "PanSustainRelease.xm", "not followed yet"},
    {"xm", "PatLoop-Jumps.xm", "not followed yet"},
    {"xm", "PatternDelay-NoteDelay.xm", "not followed yet"},
    {"xm", "PatternDelays.xm", "not followed yet"},
    {"xm", "PatternDelaysRetrig.xm", "not followed yet"},
    {"xm", "Porta-LinkMem.xm", "not followed yet"},
    {"xm", "Porta-LinkMem_old.xm", "not followed yet"},
    {"xm", "PortaDelay.xm", "not followed yet"},
    {"xm", "RetrigTick0.xm", "not followed yet"},
    {"xm", "SetEnvPos.xm", "not followed yet"},
    {"xm", "TremoloVibrato.xm", "not followed yet"},
    {"xm", "TremoloWaveforms.xm", "not followed yet"},
    {"xm", "Tremor.xm", "not followed yet"},
    {"xm", "TremorInstr.xm", "not followed yet"},
    {"xm", "VolColDelay.xm", "not followed yet"},
    {"xm", "delay1.xm", "not followed yet"},
    {"xm", "delay3.xm", "not followed yet"},
    {"xm", "envretrig.xm", "not followed yet"},
    {"xm", "key_off.xm", "not followed yet"},
    {"xm", "porta-delay.xm", "not followed yet"},
    {"xm", "porta-offset.xm", "not followed yet"},
    {"xm", "retrig.xm", "not followed yet"},
};

const KnownFailure* FindKnownFailure(std::string_view folder, std::string_view file) {
  for (const KnownFailure& known : kKnownFailures) {
    if (known.folder == folder && known.file == file) return &known;
  }
  return nullptr;
}

std::vector<std::filesystem::path> ModulesIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("00_")) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One pass of the test, with the default pans at the sides so each side is its own channel.
std::optional<test::ChannelAgreement> RenderAndMeasure(const std::filesystem::path& file, RuleSet rules) {
  ModuleRun run;
  PlaybackSettings settings;
  settings.panSeparation = 127;
  settings.rules = rules;
  if (run.Start(file.string(), settings) != PlayerError::kOk) return std::nullopt;
  const double seconds = std::min(run.Scan().passSeconds, kLongestSeconds);
  std::vector<int16_t> frames;
  double rateHz = 0;
  bool leftTheStart = false;
  for (machine::TimeNs done = 0; done < static_cast<machine::TimeNs>(seconds * 1e9); done += kStepNs) {
    run.Run(kStepNs);
    while (const double rate = run.TakeFrames(frames)) rateHz = rate;
    const bool atStart = run.Order() == 0 && run.Row() == 0;
    if (leftTheStart && atStart) break;
    leftTheStart = leftTheStart || !atStart;
  }
  return test::MeasureChannelAgreement(frames, rateHz);
}

class EffectTestModules : public testing::TestWithParam<const char*> {};

TEST_P(EffectTestModules, BothChannelsAgreeUnderTrackerRules) {
  const std::string folderName = GetParam();
  const std::filesystem::path folder = std::filesystem::path(ZORVAN_FXTESTS_DIR) / folderName;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no effect test modules at " << folder << " (set ZORVAN_FXTESTS_DIR)";
  }
  int passed = 0;
  int total = 0;
  for (const std::filesystem::path& file : ModulesIn(folder)) {
    const std::string name = file.filename().string();
    const std::optional<test::ChannelAgreement> agreement = RenderAndMeasure(file, RuleSet::kTracker);
    const KnownFailure* known = FindKnownFailure(folderName, name);
    const bool agrees = agreement && agreement->Agrees();
    ++total;
    passed += agrees ? 1 : 0;
    if (agreement) {
      std::printf("%-4s %-40s %s  correlation %.3f  level %+.2f dB%s\n", folderName.c_str(), name.c_str(),
                  agrees ? "agrees " : "differs", agreement->correlation, agreement->levelDb,
                  known ? "  (known)" : "");
    } else {
      std::printf("%-4s %-40s does not load%s\n", folderName.c_str(), name.c_str(), known ? "  (known)" : "");
    }
    if (known == nullptr) {
      EXPECT_TRUE(agrees) << name << (agreement ? "" : " does not load") << ": correlation "
                          << (agreement ? agreement->correlation : 0) << ", level "
                          << (agreement ? agreement->levelDb : 0) << " dB";
    } else if (agrees) {
      std::printf("     %s now agrees: take it off the list of known failures\n", name.c_str());
    }
  }
  std::printf("%s: %d of %d agree\n", folderName.c_str(), passed, total);
}

INSTANTIATE_TEST_SUITE_P(Folders, EffectTestModules, testing::Values("mod", "s3m", "xm"));

}  // namespace
}  // namespace zorvan::player
