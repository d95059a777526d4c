#pragma once

#include <optional>
#include <string>

#include "media/psf_font.h"

namespace zorvan::frontend {

// Debian's console font (console-data), where the programs look for it.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// Loads a PSF font file (gzip-compressed or plain) as ParsePsfFont reads its bytes. Nothing on a
// missing, short or malformed file, or a font of another size.
std::optional<TextFont> LoadPsfFont(const std::string& path);

}  // namespace zorvan::frontend
