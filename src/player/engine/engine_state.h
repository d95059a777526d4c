#pragma once

namespace zorvan::player {

// The engine variables, the 32 channel records and the row buffer.
struct EngineState {};

}  // namespace zorvan::player
