#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "media/cp437.h"
#include "options.h"
#include "player/loader/song.h"

namespace zorvan::play {

// A name from the file as printable text: up to its first zero byte, control bytes shown as '.',
// the rest of code page 437 as UTF-8, trailing blanks dropped.
template <size_t N>
std::string PrintableName(const std::array<char, N>& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(byte < 0x20 || byte == 0x7F ? '.' : c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return frontend::Cp437ToUtf8(text);
}

// The song's message as lines of printable text; a line ends at CR, LF or CR LF.
inline std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < message.size();) {
    const size_t end = std::min(message.find_first_of("\r\n", start), message.size());
    std::array<char, 256> line{};
    std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(start), std::min(end - start, line.size() - 1),
                line.begin());
    lines.push_back(PrintableName(line));
    start = end + (message.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The samples instrument `instrument` of `slots` sample slots plays: for IT its distinct sample
// numbers (an IT slot is a sample at one transposition), for the other formats its slots.
inline unsigned InstrumentSamples(const player::Song& song, unsigned instrument, unsigned slots) {
  if (song.format != player::ModuleFormat::kIt) return slots;
  std::bitset<256> numbers;
  for (unsigned s = 0; s < slots && s < player::kMaxSamplesPerInstrument; ++s)
    numbers.set(song.sampleNumbers[instrument % player::kMaxInstruments][s]);
  return static_cast<unsigned>(numbers.count());
}

// Loads each file on a fresh machine built from the options and prints what was loaded: "key:
// value" lines, one block per file, or with `json` one JSON object per file per line (the same
// fields plus the instruments, their samples and the order table). The duration is one pass from
// the start order. Returns 0 when every file loaded, 1 when any failed.
int PrintModuleInfo(const PlayOptions& options, bool json, std::ostream& out);

}  // namespace zorvan::play
