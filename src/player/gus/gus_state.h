#pragma once

namespace zorvan::player {

// The driver's state: the card configuration, the volume table and the playback interrupt.
struct GusState {};

}  // namespace zorvan::player
