#pragma once

// The rules the engine plays effects by. Two rule sets share one engine: `intro`, the intro's own
// player to the last port write, and `tracker`, what the tracker that wrote each format does. Each
// way the two differ is one named switch of PlayRules; every switch is false in `intro`, and the
// tracker rules of each format are one entry of kTrackerRules, naming the switches that format
// turns on. The effect routines ask the switch, never the rule set or the format; a switch that
// changes what a file loads as is asked by its loader, of the rule set chosen before the load.
//
// To add a rule: add a `bool` field to PlayRules (false = the intro's behaviour), its row to
// kRuleSwitches (name and one line on what it changes), the code that asks it in the effect
// routine, and turn it on in the entries of the formats whose trackers do it.
// To add a format: give ModuleFormat its value and kTrackerRules its entry (the switches its
// tracker turns on); a format without an entry plays by the intro's rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "player/loader/song.h"

namespace zorvan::player {

enum class RuleSet : uint8_t { kIntro = 0, kTracker = 1 };

struct PlayRules {
  bool keyOffWithoutEnvelopeFades = false;
  bool noteDelayRetriggers = false;
  bool separateParameterMemory = false;
  bool tempoChangeAfterFirstTick = false;
  bool tempo32IsATempo = false;
  bool retriggerOnTickMultiples = false;
  bool offsetMovesSampleStart = false;
  bool keyOffEffectOnItsTick = false;
  bool jumpBesideRowDelaySkipsTarget = false;
  bool loneInstrumentKeepsSample = false;
  bool exactTickRate = false;
  bool noteDelayTakesVolumeAtOnce = false;
  bool lateNoteDelayPitchesNextRow = false;
  bool offsetKeptForNotes = false;
  bool offsetPastEndPlaysLoop = false;
  bool tonePortaTakesOnlyVolume = false;
  bool longSamples = false;
  bool tickDelayCommand = false;
  bool sampleSwapAtEnd = false;
  bool fadedNoteStaysSilent = false;
  bool lastRowDelayWins = false;
  bool repeatedRowHasNoFirstTick = false;
  bool envelopeStartsOnItsFirstPoint = false;
  bool panSustainOutlastsKeyOff = false;
  bool panPositionNeedsVolumeSustain = false;
  bool notePressesKeyAgain = false;
  bool tonePortaKeepsKeyOff = false;
  bool tonePortaOnStoppedNoteStarts = false;
  bool instrumentResetsEnvelopesByFlags = false;
  bool emptyKeysAreIgnored = false;
  bool tonePortaPlaysNewSample = false;
  bool offsetBesideTonePorta = false;
  bool retriggerSkipsEndedNote = false;
  bool rowDelayOfZeroCounts = false;
  bool noParameterMemory = false;
  bool multiRetriggerKeepsItsCount = false;
  bool retriggerOnLaterTicks = false;
  bool tremorCountsOnAcrossRows = false;
  bool frequencyFromExactPeriod = false;
  bool tremoloRampFollowsVibrato = false;
  bool slidPitchRoundsToNearestSemitone = false;
  bool loopAndBreakShareTheTargetRow = false;
  bool noteDelayOnEveryRepeat = false;
  bool noteCutStopsTheNote = false;
  bool periodSlidToZeroStops = false;
  bool arpeggioWrapsPastTheTop = false;
  bool tremorCountsEveryTick = false;
  bool noteDelayOfZeroNeverStarts = false;
  bool portaTargetOutlivesNotes = false;
  bool tonePortaKeepsItsDirection = false;
  bool doubleVibratoSwingsOnce = false;
  bool columnTonePortaOverridesEffect = false;
  bool finetuneNeedsANote = false;
  bool delayedKeyOffIgnoresColumnPanning = false;
  bool vibratoRampFallsFromTheCentre = false;
  bool frequencyDithersToExactPitch = false;
  bool noteWithoutInstrumentKeepsPanning = false;
  bool notesPastTheTopAreIgnored = false;
  bool waveformsPerChannel = false;
  bool tremoloKeepsEachNibble = false;
  bool noteCutEffectStopsTheVoice = false;
  bool columnSlidesShareOneMemory = false;
  bool tremoloAtHalfDepthOnEveryTick = false;
  bool vibratoRisesFirstOnEveryTick = false;
  bool pitchSlidesShareOneMemory = false;
};

struct RuleSwitch {
  std::string_view name;
  bool PlayRules::*field;
  std::string_view what;  // one line: what the switch changes when it is on
};

inline constexpr std::array kRuleSwitches = {
    RuleSwitch{"keyOffWithoutEnvelopeFades", &PlayRules::keyOffWithoutEnvelopeFades,
               "a key-off without a volume envelope sets the volume to 0 once and starts the fade-out, "
               "instead of holding the note silent"},
    RuleSwitch{"noteDelayRetriggers", &PlayRules::noteDelayRetriggers,
               "EDx (x > 0) starts its row's note on tick x, or the playing note again without one, with the "
               "envelopes from their start; ED0 does nothing"},
    RuleSwitch{"separateParameterMemory", &PlayRules::separateParameterMemory,
               "each effect keeps its own parameter memory (5xy and 6xy share Axy's) instead of one shared "
               "by all, the volume column none, and an offset is remembered only where it is taken (not "
               "beside a tone portamento)"},
    RuleSwitch{"tempoChangeAfterFirstTick", &PlayRules::tempoChangeAfterFirstTick,
               "Fxx of 20h and above sets the tempo from the row's second tick (at speed 1, the next row's)"},
    RuleSwitch{"tempo32IsATempo", &PlayRules::tempo32IsATempo,
               "F20 (T20) sets a tempo of 32 instead of being ignored"},
    RuleSwitch{"retriggerOnTickMultiples", &PlayRules::retriggerOnTickMultiples,
               "E9x retriggers on every tick of the row that is a multiple of x, the first too unless the "
               "row has a note, instead of counting ticks across rows"},
    RuleSwitch{"offsetMovesSampleStart", &PlayRules::offsetMovesSampleStart,
               "9xx moves the sample's start until the next instrument number (twice beside a note, once "
               "without): notes without an instrument start there"},
    RuleSwitch{
        "keyOffEffectOnItsTick", &PlayRules::keyOffEffectOnItsTick,
        "Kxx (x > 0) lets the row's note play and releases the key on tick x, instead of a key-off note at "
        "once in place of the note (as K00 stays)"},
    RuleSwitch{"jumpBesideRowDelaySkipsTarget", &PlayRules::jumpBesideRowDelaySkipsTarget,
               "a pattern break or position jump on a row repeated by EEx goes on at the row after its own "
               "target, instead of at the target (for a break, the row the last break went to)"},
    RuleSwitch{
        "loneInstrumentKeepsSample", &PlayRules::loneInstrumentKeepsSample,
        "an instrument number without a note names the next notes' instrument and gives the playing "
        "sample its own volume and panning again, instead of switching to the named instrument's sample"},
    RuleSwitch{"exactTickRate", &PlayRules::exactTickRate,
               "a tempo gives tempo / 2.5 ticks a second to the fraction, instead of whole ticks a second "
               "rounded down (tempo x 64 / 159 in MOD and XM, tempo x 2 / 5 in S3M)"},
    RuleSwitch{"noteDelayTakesVolumeAtOnce", &PlayRules::noteDelayTakesVolumeAtOnce,
               "an instrument number beside a note delay gives its sample's volume on the row's first tick, "
               "instead of when the delayed note starts"},
    RuleSwitch{"lateNoteDelayPitchesNextRow", &PlayRules::lateNoteDelayPitchesNextRow,
               "a note delayed past its row's last tick takes its pitch on the next row's first tick where "
               "that row has no note, without starting the sample again, instead of never sounding"},
    RuleSwitch{"offsetKeptForNotes", &PlayRules::offsetKeptForNotes,
               "Oxx sets the sample's start until the next instrument number, without adding up: notes "
               "without an instrument start there too, and past the end do not sound; instead of an offset "
               "for its row's note alone, from the sample's start where it is past the end"},
    RuleSwitch{
        "offsetPastEndPlaysLoop", &PlayRules::offsetPastEndPlaysLoop,
        "a start past the end of a looped sample wraps round into its loop, as the card's loop takes a "
        "voice past its end, instead of stopping the note"},
    RuleSwitch{"tonePortaTakesOnlyVolume", &PlayRules::tonePortaTakesOnlyVolume,
               "an instrument number beside a tone portamento gives its sample's volume and the playing "
               "sample goes on, one without a sample changes nothing; instead of switching to its sample, "
               "or silence"},
    RuleSwitch{"longSamples", &PlayRules::longSamples,
               "a sample of 64 KB or more loads (files from later trackers hold them), instead of being left "
               "out; the loader asks the rule set chosen before the load"},
    RuleSwitch{
        "tickDelayCommand", &PlayRules::tickDelayCommand,
        "S6x (in XM X6x) makes its row x ticks longer, the channels' delays adding up, as files from later "
        "trackers mean it, instead of being ignored (neither the S3M nor the XM tracker has it); asked by "
        "the loader"},
    RuleSwitch{
        "sampleSwapAtEnd", &PlayRules::sampleSwapAtEnd,
        "a sample named without a note (alone or beside a tone portamento) takes over where the playing "
        "one ends, a looped one at the end of its loop: its loop plays, or without a loop nothing; instead "
        "of the playing one just ending, or looping on"},
    RuleSwitch{"fadedNoteStaysSilent", &PlayRules::fadedNoteStaysSilent,
               "a note whose fade-out has come to its end stays silent until the next note or instrument "
               "number, instead of ending the key-off so that a later volume is heard again"},
    RuleSwitch{"lastRowDelayWins", &PlayRules::lastRowDelayWins,
               "of several EEx on a row the rightmost channel's sets the delay (EE0 none), instead of the "
               "first non-zero one"},
    RuleSwitch{"repeatedRowHasNoFirstTick", &PlayRules::repeatedRowHasNoFirstTick,
               "the first tick of a row repeated by EEx runs the effects of the later ticks, instead of the "
               "row-start effects (fine slides, offsets and the like) again"},
    RuleSwitch{
        "envelopeStartsOnItsFirstPoint", &PlayRules::envelopeStartsOnItsFirstPoint,
        "a started envelope gives its first point on the note's first tick and moves on from the next, "
        "instead of one tick along already (so it ends a tick later)"},
    RuleSwitch{
        "panSustainOutlastsKeyOff", &PlayRules::panSustainOutlastsKeyOff,
        "a panning envelope that has held at its sustain point before the key-off stays there, instead "
        "of going on after it"},
    RuleSwitch{"panPositionNeedsVolumeSustain", &PlayRules::panPositionNeedsVolumeSustain,
               "Lxx moves the panning envelope only where the volume envelope has its sustain switched on, "
               "instead of always"},
    RuleSwitch{"notePressesKeyAgain", &PlayRules::notePressesKeyAgain,
               "every note started without a tone portamento presses the key again and starts its envelopes "
               "and fade-out from the beginning, instead of only one beside an instrument number"},
    RuleSwitch{
        "tonePortaKeepsKeyOff", &PlayRules::tonePortaKeepsKeyOff,
        "an instrument number beside a tone portamento leaves a released key released (with the song's "
        "compatible Gxx a note beside it presses the key again), instead of pressing it again"},
    RuleSwitch{"tonePortaOnStoppedNoteStarts", &PlayRules::tonePortaOnStoppedNoteStarts,
               "a tone portamento's note on a channel whose note has stopped (cut, run to its end or never "
               "started) starts as a new note, instead of sliding a silent one"},
    RuleSwitch{
        "instrumentResetsEnvelopesByFlags", &PlayRules::instrumentResetsEnvelopesByFlags,
        "an instrument number that starts no note starts the envelopes and fade-out again only with the "
        "song's old effects (alone) or its compatible Gxx (beside a tone portamento), instead of always"},
    RuleSwitch{
        "emptyKeysAreIgnored", &PlayRules::emptyKeysAreIgnored,
        "a note whose key the instrument leaves empty (sample 0) is no note (nor its instrument number), "
        "and a missing instrument number beside a key-map instrument's note is none, instead of "
        "silencing the channel"},
    RuleSwitch{"tonePortaPlaysNewSample", &PlayRules::tonePortaPlaysNewSample,
               "in a song that does not keep the sample under a tone portamento, the portamento's note picks "
               "the sample and a new one plays from its start at the sliding pitch, instead of the voice "
               "going on with the old sample's data"},
    RuleSwitch{
        "offsetBesideTonePorta", &PlayRules::offsetBesideTonePorta,
        "9xx beside a tone portamento moves the playing sample to the offset, instead of being ignored"},
    RuleSwitch{"retriggerSkipsEndedNote", &PlayRules::retriggerSkipsEndedNote,
               "Qxy does not start a note again once it has ended (cut, or its sample played to the end), "
               "instead of retriggering a silent note"},
    RuleSwitch{"rowDelayOfZeroCounts", &PlayRules::rowDelayOfZeroCounts,
               "SE0 is the row's delay (of none), so the SEx of channels after it on the row are ignored, "
               "instead of SE0 being no delay at all"},
    RuleSwitch{"noParameterMemory", &PlayRules::noParameterMemory,
               "an effect's parameter of 0 is 0: no effect takes the channel's last parameter"},
    RuleSwitch{
        "multiRetriggerKeepsItsCount", &PlayRules::multiRetriggerKeepsItsCount,
        "Rxy remembers x and y apart, counts its ticks on across rows, from 0 again only at an "
        "instrument number, counts the row's first tick unless the volume column sets a volume above 0, "
        "and retriggers with that column's volume or panning; instead of counting as E9x does"},
    RuleSwitch{"retriggerOnLaterTicks", &PlayRules::retriggerOnLaterTicks,
               "E9x retriggers the note with its envelopes from the start on every tick after the first that "
               "is a multiple of x, E90 on the first tick alone, without a memory; instead of counting ticks "
               "across rows"},
    RuleSwitch{
        "tremorCountsOnAcrossRows", &PlayRules::tremorCountsOnAcrossRows,
        "Txy's phases (x + 1 ticks on, y + 1 off) count on from one Txy row to the next, from the start "
        "only at an instrument number, and its silence lasts until a note, an instrument or a volume; "
        "instead of starting sounding at every row that follows another effect"},
    RuleSwitch{
        "frequencyFromExactPeriod", &PlayRules::frequencyFromExactPeriod,
        "with the linear frequency table the card's frequency comes from the period with its fraction, "
        "rounded, instead of from the period rounded down to whole steps (up to 0.3 % sharp at high notes)"},
    RuleSwitch{
        "tremoloRampFollowsVibrato", &PlayRules::tremoloRampFollowsVibrato,
        "7xy swings by a 32-step half wave from the position the tick starts at: its ramp rises in each "
        "half, falling where the vibrato's position is in its second half, and the random waveform is "
        "a square; instead of the 256-step waveforms from the position after the tick's step"},
    RuleSwitch{"slidPitchRoundsToNearestSemitone", &PlayRules::slidPitchRoundsToNearestSemitone,
               "with the linear frequency table a glissando, and an arpeggio before adding x or y, round the "
               "slid pitch to the nearest semitone instead of down"},
    RuleSwitch{"loopAndBreakShareTheTargetRow", &PlayRules::loopAndBreakShareTheTargetRow,
               "a pattern loop's jump names the row the next pattern starts at as a break does, the last "
               "channel's naming winning, and beside a break the song goes on at the next order from that "
               "row; instead of the loop jumping within the pattern and the break waiting"},
    RuleSwitch{"noteDelayOnEveryRepeat", &PlayRules::noteDelayOnEveryRepeat,
               "EDx (SDx) on a row repeated by EEx (SEx) starts its note on tick x of every repetition, "
               "instead of once"},
    RuleSwitch{"noteCutStopsTheNote", &PlayRules::noteCutStopsTheNote,
               "^^ and SCx stop the note at a volume of 0: the next note sounds at the volume it is given, a "
               "volume or Qxy alone brings nothing back; instead of ^^ releasing the key (silent until an "
               "instrument number) and SCx a volume of 0 that a later volume brings back"},
    RuleSwitch{"periodSlidToZeroStops", &PlayRules::periodSlidToZeroStops,
               "a slide that takes the period to 0 or below stops the note (where no limits such as the "
               "Amiga's hold it higher), instead of holding it at the lowest period"},
    RuleSwitch{"arpeggioWrapsPastTheTop", &PlayRules::arpeggioWrapsPastTheTop,
               "in a four-channel song an arpeggio note past B-3 reads on past the period table's end: one "
               "semitone past is a period of 0 (the voice stands still), the next C-1 and up; instead of "
               "going on up"},
    RuleSwitch{
        "tremorCountsEveryTick", &PlayRules::tremorCountsEveryTick,
        "Ixy sounds x + 1 ticks and is silent y + 1, counting every tick of its rows, the first "
        "ones too; where it counts on across rows, the silence ends with its rows and without IT's old "
        "effects the phases last x and y ticks (0 as 1); instead of x and y ticks counted on the ticks "
        "after each row's first"},
    RuleSwitch{"noteDelayOfZeroNeverStarts", &PlayRules::noteDelayOfZeroNeverStarts,
               "SD0 never starts its row's note, nor takes its instrument or volume, instead of starting "
               "them on the row's second tick"},
    RuleSwitch{"portaTargetOutlivesNotes", &PlayRules::portaTargetOutlivesNotes,
               "a tone portamento's target stays through notes without one and is gone once reached, so "
               "a later 3xx slides to the old target or nowhere; instead of every note setting it anew"},
    RuleSwitch{"tonePortaKeepsItsDirection", &PlayRules::tonePortaKeepsItsDirection,
               "a tone portamento slides the way its note set it and, once at its target, on downwards: a "
               "pitch slid below the target since jumps back to it; instead of sliding to the target from "
               "where the pitch is"},
    RuleSwitch{"doubleVibratoSwingsOnce", &PlayRules::doubleVibratoSwingsOnce,
               "a vibrato in both the volume column and the effect column moves the waveform on twice a tick "
               "and swings the pitch once, instead of swinging it twice"},
    RuleSwitch{"columnTonePortaOverridesEffect", &PlayRules::columnTonePortaOverridesEffect,
               "beside a volume column tone portamento, 3xx's speed is ignored (both slide, at the column's "
               "speed), instead of setting the speed"},
    RuleSwitch{"finetuneNeedsANote", &PlayRules::finetuneNeedsANote,
               "E5x sets the finetune only beside a note, instead of also retuning the playing note"},
    RuleSwitch{"delayedKeyOffIgnoresColumnPanning", &PlayRules::delayedKeyOffIgnoresColumnPanning,
               "a key-off delayed by EDx ignores the panning its volume column sets, instead of taking it"},
    RuleSwitch{
        "vibratoRampFallsFromTheCentre", &PlayRules::vibratoRampFallsFromTheCentre,
        "4xy's ramp waveform (E41) lowers the pitch from the note's own, jumps to the top half way and "
        "falls back to the note; instead of rising from the bottom to the top"},
    RuleSwitch{"frequencyDithersToExactPitch", &PlayRules::frequencyDithersToExactPitch,
               "with exact linear frequencies the voice is given the card's frequency step below and the one "
               "above the note's by turns, tick by tick, so that it plays at the exact pitch on average; "
               "instead of the nearest step throughout (up to 0.1 % off at C-4, 0.25 % below)"},
    RuleSwitch{"noteWithoutInstrumentKeepsPanning", &PlayRules::noteWithoutInstrumentKeepsPanning,
               "a note without an instrument number keeps the channel's panning, instead of taking its "
               "sample's again"},
    RuleSwitch{"notesPastTheTopAreIgnored", &PlayRules::notesPastTheTopAreIgnored,
               "a note that its sample's relative note takes above B-9 is no note (its instrument number "
               "stays), instead of playing in the top octave"},
    RuleSwitch{"waveformsPerChannel", &PlayRules::waveformsPerChannel,
               "E4x and E7x (S3x, S4x) set the waveform of their own channel, and with x's bit 2 set a note "
               "leaves its "
               "position where it is; instead of one waveform for all channels, started again by every note"},
    RuleSwitch{"tremoloKeepsEachNibble", &PlayRules::tremoloKeepsEachNibble,
               "7xy's x or y of 0 keeps the speed or the depth before, each on its own, instead of 700 alone "
               "keeping both"},
    RuleSwitch{"noteCutEffectStopsTheVoice", &PlayRules::noteCutEffectStopsTheVoice,
               "ECx stops the note on tick x as a cut note does, so that a volume alone does not bring it "
               "back (the channel keeps its volume for a later note); instead of setting its volume to 0"},
    RuleSwitch{"columnSlidesShareOneMemory", &PlayRules::columnSlidesShareOneMemory,
               "the volume column's slides and fine slides share one memory of their own, which a slide of 0 "
               "takes on every tick, instead of taking the effects' memory at the row start only"},
    RuleSwitch{"tremoloAtHalfDepthOnEveryTick", &PlayRules::tremoloAtHalfDepthOnEveryTick,
               "7xy swings half as deep, and on the row's first tick too unless the song has IT's old "
               "effects, instead of on the later ticks alone"},
    RuleSwitch{"vibratoRisesFirstOnEveryTick", &PlayRules::vibratoRisesFirstOnEveryTick,
               "unless the song has IT's old effects, 4xy raises the pitch in the first half of its wave and "
               "swings on the row's first tick too, instead of lowering it first on the later ticks alone"},
    RuleSwitch{"pitchSlidesShareOneMemory", &PlayRules::pitchSlidesShareOneMemory,
               "where each effect keeps its own memory, the slides up and down (coarse, fine and extra fine) "
               "share one, instead of one each"},
};

struct FormatRules {
  ModuleFormat format;
  PlayRules rules;
};

// What each format's tracker does where it differs from the intro's player.
inline constexpr std::array kTrackerRules = {
    FormatRules{ModuleFormat::kMod,
                {.tempoChangeAfterFirstTick = true,
                 .tempo32IsATempo = true,
                 .retriggerOnTickMultiples = true,
                 .offsetMovesSampleStart = true,
                 .jumpBesideRowDelaySkipsTarget = true,
                 .exactTickRate = true,
                 .noteDelayTakesVolumeAtOnce = true,
                 .lateNoteDelayPitchesNextRow = true,
                 .sampleSwapAtEnd = true,
                 .noteDelayOnEveryRepeat = true,
                 .arpeggioWrapsPastTheTop = true,
                 .portaTargetOutlivesNotes = true}},
    FormatRules{ModuleFormat::kS3m,
                {.tempo32IsATempo = true,
                 .exactTickRate = true,
                 .offsetKeptForNotes = true,
                 .offsetPastEndPlaysLoop = true,
                 .tonePortaTakesOnlyVolume = true,
                 .longSamples = true,
                 .tickDelayCommand = true,
                 .noteDelayOnEveryRepeat = true,
                 .noteCutStopsTheNote = true,
                 .periodSlidToZeroStops = true,
                 .tremorCountsEveryTick = true,
                 .noteDelayOfZeroNeverStarts = true}},
    FormatRules{ModuleFormat::kXm,
                {.keyOffWithoutEnvelopeFades = true,
                 .noteDelayRetriggers = true,
                 .separateParameterMemory = true,
                 .tempo32IsATempo = true,
                 .keyOffEffectOnItsTick = true,
                 .loneInstrumentKeepsSample = true,
                 .exactTickRate = true,
                 .tickDelayCommand = true,
                 .fadedNoteStaysSilent = true,
                 .lastRowDelayWins = true,
                 .repeatedRowHasNoFirstTick = true,
                 .envelopeStartsOnItsFirstPoint = true,
                 .panSustainOutlastsKeyOff = true,
                 .panPositionNeedsVolumeSustain = true,
                 .multiRetriggerKeepsItsCount = true,
                 .retriggerOnLaterTicks = true,
                 .tremorCountsOnAcrossRows = true,
                 .frequencyFromExactPeriod = true,
                 .tremoloRampFollowsVibrato = true,
                 .slidPitchRoundsToNearestSemitone = true,
                 .loopAndBreakShareTheTargetRow = true,
                 .tonePortaKeepsItsDirection = true,
                 .doubleVibratoSwingsOnce = true,
                 .columnTonePortaOverridesEffect = true,
                 .finetuneNeedsANote = true,
                 .delayedKeyOffIgnoresColumnPanning = true,
                 .vibratoRampFallsFromTheCentre = true,
                 .frequencyDithersToExactPitch = true,
                 .noteWithoutInstrumentKeepsPanning = true,
                 .notesPastTheTopAreIgnored = true,
                 .waveformsPerChannel = true,
                 .tremoloKeepsEachNibble = true}},
    FormatRules{ModuleFormat::kIt,
                {.separateParameterMemory = true,
                 .exactTickRate = true,
                 .envelopeStartsOnItsFirstPoint = true,
                 .notePressesKeyAgain = true,
                 .tonePortaKeepsKeyOff = true,
                 .tonePortaOnStoppedNoteStarts = true,
                 .instrumentResetsEnvelopesByFlags = true,
                 .emptyKeysAreIgnored = true,
                 .tonePortaPlaysNewSample = true,
                 .offsetBesideTonePorta = true,
                 .retriggerSkipsEndedNote = true,
                 .rowDelayOfZeroCounts = true,
                 .tremorCountsOnAcrossRows = true,
                 .tremorCountsEveryTick = true,
                 .waveformsPerChannel = true,
                 .noteCutEffectStopsTheVoice = true,
                 .columnSlidesShareOneMemory = true,
                 .tremoloAtHalfDepthOnEveryTick = true,
                 .vibratoRisesFirstOnEveryTick = true,
                 .pitchSlidesShareOneMemory = true}},
    FormatRules{ModuleFormat::kStm, {.noParameterMemory = true}},
};

// The rules a song of `format` plays by under `set`.
constexpr PlayRules RulesFor(ModuleFormat format, RuleSet set) {
  if (set == RuleSet::kIntro) return {};
  for (const FormatRules& entry : kTrackerRules) {
    if (entry.format == format) return entry.rules;
  }
  return {};
}

constexpr std::string_view RuleSetName(RuleSet set) { return set == RuleSet::kIntro ? "intro" : "tracker"; }

constexpr std::optional<RuleSet> RuleSetNamed(std::string_view name) {
  if (name == "intro") return RuleSet::kIntro;
  if (name == "tracker") return RuleSet::kTracker;
  return std::nullopt;
}

}  // namespace zorvan::player
