#pragma once

namespace zorvan::player {

// The song model: song-wide values, orders, patterns, instruments and samples.
struct Song {};

// The loader's own state: the open file, the module's start offset, the load's result, stores.
struct LoaderState {};

}  // namespace zorvan::player
