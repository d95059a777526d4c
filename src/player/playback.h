#pragma once

#include <cstdint>

namespace zorvan::player {

struct Player;

// Restarts the song at row 0 of order `order`; FFFFh restarts the current order, and an order at
// or past the song's length is ignored. Safe while the playback interrupt runs.
void PlayFromOrder(Player& player, uint16_t order);
// Index of the order being played (its low 8 bits), never below 0.
uint8_t CurrentOrder(Player& player);

// Stops playback and releases the song's pattern and instrument stores; a second call does
// nothing. May be called while the song plays.
void FreeModule(Player& player);

}  // namespace zorvan::player
