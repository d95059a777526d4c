#include "hosts/psf_font_file.h"

#include <zlib.h>

namespace zorvan::frontend {

namespace {

constexpr size_t kMaxFontBytes = 1 << 20;

}  // namespace

std::optional<TextFont> LoadPsfFont(const std::string& path) {
  // gzread reads plain files as they are, so one path serves both.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const int got = gzread(file, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > kMaxFontBytes) break;
  }
  gzclose(file);
  if (bytes.size() > kMaxFontBytes) return std::nullopt;
  return ParsePsfFont(bytes);
}

}  // namespace zorvan::frontend
