#include "intro/screens.h"

namespace zorvan::intro {

// Code page 437: DCh/DFh are the lower and upper half blocks, E1h and E4h the Greek sharp s and
// capital sigma, F8h the degree sign and E9h capital theta. Row lengths are 67, 65, 72, 70, 72,
// 74, 79, 76, 75, 75, 71, 73, 67 for the art and 68, 41, 63 for the stars.
const std::array<std::string_view, kLogoLineCount> kLogoLines = {
    "   .  ,   .'  ,  .   ,  '.  ,   .  ,   .'  ,  .   ,  '.  ,        .",
    "  , , , ,     , , ,     , , , ,     ,     ,       ,       ,     ,",
    "  $$$$$$$$s   $$$$$$s   $$$$$$$s   $$s   $$s     $$s     $$s   $$s  .  .",
    "  '     $$s  $$s   $$s  $$s   $$s  $$s   $$s    $$$$s    $$$s  $$s  ..",
    "       $$s   $$s   $$s  $$s   $$s  $$s   $$s   $$s $$s   $$$$s $$s  .  .",
    "      $$s    $$s   $$s  $$$$$$$s   $$s   $$s  $$s  '$$s  $$s$$s$$s  .  . .",
    "     $$S     $$S   $$S  $$S $$S    '$$S $$S   $$$$$$$$S  $$S'$$$$S  .  .  .  ..",
    "    $$S      $$S   $$S  $$S '$$S    $$S $$S   $$S   $$S  $$S '$$$S  .  .  ..",
    "   $$S       $$S   $$S  $$S  '$$S   '$$$$S    $$S   $$S  $$S  '$$S  .  .  .",
    "  $$$$$$$$S  '$$$$$$S   $$S   $$S    '$$S     $$S   $$S  $$S   $$S  .  .  .",
    "  ''''''''.   ''''''    ''    ''      ''     .''    ''   ''.   '' .   '",
    "  "
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC$"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC$"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
    "\xDC\xDCs",
    "  \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF \xE4 "
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF \xE1 "
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDFS",
    "      \xF8           \xE9                  \xF8          \xF8       \xE9          \xF8",
    "  \xE9         \xF8                   \xF8       \xE9",
    "            \xF8          \xF8    \xE9                  \xF8              \xF8",
};

}  // namespace zorvan::intro
