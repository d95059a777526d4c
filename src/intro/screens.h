#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "intro/intro.h"

namespace zorvan::intro {

// The logo of the ending screen: 13 rows of art, then three rows of stars.
inline constexpr int kLogoLineCount = 16;
extern const std::array<std::string_view, kLogoLineCount> kLogoLines;

// The welcome lines, the precalculation with its three progress marks, and "done.".
void ShowWelcome(Intro& intro);
// The common exit: music clean-up, the ending screen with the logo, exit code 0.
[[noreturn]] void ShowEnding(Intro& intro);
// The 16 logo lines at the cursor, with an empty line after the art and after the stars.
void PrintLogo(Intro& intro);

}  // namespace zorvan::intro
