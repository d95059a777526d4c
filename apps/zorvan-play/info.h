#pragma once

#include <array>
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

// Loads each file on a fresh machine built from the options and prints what was loaded: "key:
// value" lines, one block per file, or with `json` one JSON object per file per line (the same
// fields plus the instruments, their samples and the order table). The duration is one pass from
// the start order. Returns 0 when every file loaded, 1 when any failed.
int PrintModuleInfo(const PlayOptions& options, bool json, std::ostream& out);

}  // namespace zorvan::play
