#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace zorvan::frontend {

// Whether a file name ends in `suffix`, letters compared without case (".WAV" is ".wav").
inline bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(
      suffix.begin(), suffix.end(), text.end() - static_cast<ptrdiff_t>(suffix.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      });
}

}  // namespace zorvan::frontend
