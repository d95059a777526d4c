#pragma once

#include "xm_file.h"

namespace zorvan::song_maker {

// The whole song: its samples synthesised from a fixed seed, its ten patterns and its order list.
Song ComposeSong();

}  // namespace zorvan::song_maker
