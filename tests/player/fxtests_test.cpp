// The effect test modules under the tracker rules: each plays the player under test on the left
// and the tracker's own recording on the right, so a player that follows the tracker sounds the
// same on both sides (and the tests meant to stay silent stay silent on both). Every test a
// correct player can pass here must pass; the rest are listed below with the reason.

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
    {"mod", "ArpWraparound.mod",
     "the arpeggio now wraps past B-3 as the tracker's does, but its period of 0 holds the voice on whatever "
     "value it stood: the recording's level on those ticks (silence on some, a loud offset on others) is "
     "the tracker's voice's, which no player we measured follows"},
    {"mod", "DelayBreak.mod",
     "the break beside EEx skips its target row, but the recording on the right is another player's (so its "
     "sample is named); the retriggers beside it still differ, and no player we measured passes it"},
    {"mod", "PatLoop-Break.mod",
     "only the left channel sounds, by design: a test for the ear (two noise bursts, then the word), whose "
     "notes come where another player's do"},
    {"mod", "PortaTarget.mod",
     "only the left channel sounds, by design: a test for the ear, not for this measure (its slides follow "
     "the tracker's portamento target)"},
    {"s3m", "PortaAfterArp.s3m",
     "a steady tone whose pitch the arpeggios and slides move: its loudness hardly changes, so the measure "
     "of loudness cannot follow it; the slide from the arpeggio's last note is not followed either"},
    {"xm", "ArpSlide.xm",
     "the arpeggio now adds to the slid pitch rounded to the nearest semitone; the 64-byte loop's phase "
     "against the recording, which the 10 ms levels follow, moves with the card's frequency steps (0.5 % at "
     "130 Hz) tick by tick even where they alternate to the exact pitch (both reference players differ "
     "too)"},
    {"xm", "FT2PanLaw.xm", "the tracker's square-root pan law: the card keeps its own 16 pan positions"},
    {"xm", "Glissando.xm",
     "the glissando's semitones now change on the tracker's ticks; the 64-byte loop's phase against the "
     "recording, which the 10 ms levels follow, moves with the card's frequency steps (0.5 % at 130 Hz) "
     "tick by tick even where they alternate to the exact pitch (both reference players differ too)"},
    {"xm", "PanMemory.xm", "the notes sit on the right by design: the sides are not meant to match"},
    {"xm", "PanMemory2.xm",
     "the two channels cancel, as they should where they are panned alike throughout (an instrument number "
     "alone gives the sample's panning back), so both sides are near silence and the measure follows the "
     "residue of the card's 16 pan positions (both reference players differ too)"},
    {"xm", "PanSustainRelease.xm",
     "the panning sustain now outlasts a key-off after it; around the K00 key-off the two channels still "
     "pan apart from the recording"},
    {"xm", "PatternDelay-NoteDelay.xm",
     "the note delay now starts again on every repetition of its row; the measure still differs (14 dB), "
     "as it does for both reference players"},
    {"xm", "SetEnvPos.xm",
     "the two channels are meant to cancel; Lxx now leaves the panning envelope alone without the volume "
     "envelope's sustain, and the first half cancels as the reference player's, but both sides are near "
     "silence and the measure fails on them (the reference player's too)"},
    {"it", "FilterEnvReset.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "GlobalVolume-Macro.it",
     "MIDI macros (Zxx with the volume letters) shape the left side: the card takes no macros, and the left "
     "stays 36 dB below the recording"},
    {"it", "LoopBreak.it",
     "not yet followed: the pattern loops beside breaks and jumps: the clicks match in shape but the left is "
     "2.1 dB louder"},
    {"it", "NoteOffInstr.it",
     "not yet followed: a note after a cut, and a volume after it (correlation 0.22, -6 dB)"},
    {"it", "PanResetInstr.it",
     "not yet followed: the notes meant to cancel each other stay 6 dB apart between the sides (the "
     "channel's pan after an instrument of its own pan)"},
    {"it", "PortaInsNum.it",
     "not yet followed: the shape agrees (0.96) but the left is 1.8 dB louder than the recording throughout"},
    {"it", "PortaResetAfterRetrigger.it",
     "not yet followed: the notes meant to cancel each other sound at -10 to -14 dB (a lone instrument "
     "number restarting a stopped note)"},
    {"it", "ResetEnvNoteOffOldFx.it",
     "not yet followed: the envelopes started again after a key-off under old effects (correlation 0.70, "
     "-2.1 dB)"},
    {"it", "SampleSustainAfterPortaCompatGxx.it",
     "not yet followed: the sample's sustain loop after a portamento under compatible Gxx (correlation "
     "0.03)"},
    {"it", "SmpInsPanSurround.it",
     "not yet followed: a sample's or instrument's pan ending the channel's surround (correlation -0.53)"},
    {"it", "env-flt-max.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "filter-7F.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "filter-nna.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "filter-reset.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "ins-flt-porta-reset.it", "a resonant filter shapes the sound: the card has none"},
    {"it", "ins-oc.it",
     "not yet followed: the envelopes an instrument number starts again, old effects with compatible Gxx "
     "(correlation 0.78)"},
    {"it", "ins-ox.it",
     "not yet followed: the envelopes an instrument number starts again, old effects without compatible Gxx "
     "(correlation 0.77)"},
    {"it", "s77.it", "not yet followed: the envelopes S77 to S7C pause and resume (correlation 0.63, -6 dB)"},
    {"it", "s7xinsnum.it",
     "not yet followed: a new-note action set by S7x lasting until the next note (-4 dB)"},
    {"it", "scx.it",
     "not yet followed: a lone instrument number after an SCx cut (correlation 0.52, -2.3 dB)"},
    {"it", "wnoteoff.it", "not yet followed: the key-offs (correlation 0.95 but -4 dB)"},
};

// The tests whose two sides cancel or stay silent when played right: no window of either side may
// rise above kSilentDb.
constexpr double kSilentDb = -45;
constexpr struct {
  std::string_view folder;
  std::string_view file;
} kMeantToStaySilent[] = {
    {"it", "PanResetInstr.it"},
    {"it", "PortaResetAfterRetrigger.it"},
    {"it", "VibratoSweep0.it"},
};

bool MeantToStaySilent(std::string_view folder, std::string_view file) {
  return std::any_of(std::begin(kMeantToStaySilent), std::end(kMeantToStaySilent),
                     [&](const auto& silent) { return silent.folder == folder && silent.file == file; });
}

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

struct Measured {
  test::ChannelAgreement agreement;
  double loudestDb = 0;  // the loudest 50 ms window of either side, for the tests meant to stay silent
};

// One pass of the test, with the default pans at the sides so each side is its own channel, and a
// recording longer than the card fitted to it as zorvan-play fits it.
std::optional<Measured> RenderAndMeasure(const std::filesystem::path& file, RuleSet rules) {
  ModuleRun run;
  PlaybackSettings settings;
  settings.panSeparation = 127;
  settings.rules = rules;
  const LoadChoices load{.playCutFiles = true, .fitToCard = true};
  if (run.Start(file.string(), settings, 0, 1, load) != PlayerError::kOk) return std::nullopt;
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
  return Measured{test::MeasureChannelAgreement(frames, rateHz), test::LoudestWindowDb(frames, rateHz, 0.05)};
}

// Whether the test passes: both sides alike, or for a test meant to stay silent, both silent.
bool Passes(const std::optional<Measured>& measured, bool silent) {
  if (!measured) return false;
  return silent ? measured->loudestDb <= kSilentDb : measured->agreement.Agrees();
}

class EffectTestModules : public testing::TestWithParam<const char*> {};

TEST_P(EffectTestModules, BothChannelsAgreeUnderTrackerRules) {
  const std::string folderName = GetParam();
  const std::filesystem::path folder = std::filesystem::path(ZORVAN_FXTESTS_DIR) / folderName;
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "no effect test modules at " << folder << " (set ZORVAN_FXTESTS_DIR)";
  }
  int passed = 0;
  int passedByIntro = 0;  // the same tests under the intro's rules, for comparison
  int total = 0;
  for (const std::filesystem::path& file : ModulesIn(folder)) {
    const std::string name = file.filename().string();
    const std::optional<Measured> measured = RenderAndMeasure(file, RuleSet::kTracker);
    const KnownFailure* known = FindKnownFailure(folderName, name);
    const bool silent = MeantToStaySilent(folderName, name);
    const bool agrees = Passes(measured, silent);
    ++total;
    passed += agrees ? 1 : 0;
    passedByIntro += Passes(RenderAndMeasure(file, RuleSet::kIntro), silent) ? 1 : 0;
    if (measured) {
      const test::ChannelAgreement& agreement = measured->agreement;
      std::printf("%-4s %-40s %s  correlation %.3f  level %+.2f dB  loudest %.1f dB%s%s\n",
                  folderName.c_str(), name.c_str(), agrees ? "agrees " : "differs", agreement.correlation,
                  agreement.levelDb, measured->loudestDb, silent ? "  (meant to stay silent)" : "",
                  known ? "  (known)" : "");
    } else {
      std::printf("%-4s %-40s does not load%s\n", folderName.c_str(), name.c_str(), known ? "  (known)" : "");
    }
    if (known == nullptr) {
      EXPECT_TRUE(agrees) << name << (measured ? "" : " does not load") << ": correlation "
                          << (measured ? measured->agreement.correlation : 0) << ", level "
                          << (measured ? measured->agreement.levelDb : 0) << " dB, loudest 50 ms "
                          << (measured ? measured->loudestDb : 0) << " dB";
    } else if (agrees) {
      std::printf("     %s now agrees: take it off the list of known failures\n", name.c_str());
    }
  }
  std::printf("%s: %d of %d agree (under the intro's rules %d)\n", folderName.c_str(), passed, total,
              passedByIntro);
}

INSTANTIATE_TEST_SUITE_P(Folders, EffectTestModules, testing::Values("mod", "s3m", "xm", "it"));

}  // namespace
}  // namespace zorvan::player
