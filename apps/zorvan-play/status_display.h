#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/gf1/gf1_card.h"
#include "source.h"
#include "terminal.h"

namespace zorvan::play {

// What the block shows below the time.
enum class View {
  kMeters,       // a row of meters, one per channel
  kNames,        // a line per channel: meter, instrument number and name
  kPattern,      // the pattern playing
  kInstruments,  // the song's instruments with their sample counts
  kMessage,      // the song's message, or the names its instruments carry
};

// Where the song stands as the listener hears it.
struct Heard {
  double seconds = 0;  // on the song's clock
  unsigned order = 0;
  unsigned row = 0;
  std::array<uint8_t, 32> levels{};  // each channel's meter, ChannelLevel
};

// What the listener changes while a song plays.
struct LiveState {
  bool paused = false;
  View view = View::kMeters;
  bool looping = false;     // the song repeats, no end
  int listScroll = 0;       // first line of a list longer than the terminal shown
  int firstChannel = 0;     // of the pattern view's page
  double gain = 1.0;        // the live volume
  double separation = 1.0;  // the live stereo separation: 0 mono, 1 as the card pans, 2 twice as wide
};

// Channel c's meter, 0 to 8, from the current volume of the voice its note plays on (bits 11-8
// are the octave).
uint8_t ChannelLevel(const machine::Gf1Card& card, const player::Player& player, unsigned c);

// The song's message as lines; without one (the formats before IT have none) the instrument
// names, where trackers' users wrote theirs, up to the last one written; "no message" when they
// are blank too.
std::vector<std::string> SongMessage(machine::Machine& machine, const player::Song& song);

// A file name as it may be drawn: control characters (C0, DEL and, in UTF-8, C1) as '?', so a
// name never sends the terminal a command.
std::string ShownFileName(const std::string& file);

// "M:SS.T".
std::string Clock(double seconds);

// Cuts each line to `columns` glyphs (every glyph drawn takes one column) and the lines to the
// `rows` − 1 that fit without scrolling the terminal: the lines from `list` on (a list of `count`
// lines that ends `after` lines before the last) are the ones that give way, scrolled to
// `scroll`, which is brought in range.
std::vector<std::string> FitLines(std::vector<std::string> lines, size_t list, size_t count,
                                  TerminalSize size, int& scroll);

// The status block, redrawn in place on the terminal: the cursor goes back up over the lines
// drawn last time. After a resize or a stop the screen is cleared and the block starts again at
// the top, as lines drawn at another width may have wrapped or been moved.
class StatusDisplay {
 public:
  void Draw(RawTerminal& terminal, const std::string& file, Source& source, const Heard& heard,
            LiveState& state);
  // The next Draw starts on a cleared screen.
  void Restart() { restart_ = true; }
  // The next Draw starts where the cursor stands, below what was drawn.
  void Leave() { lines_ = 0; }

 private:
  int lines_ = 0;
  bool restart_ = false;
};

}  // namespace zorvan::play
