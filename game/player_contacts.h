// What a wall or platform that stopped the ship does: coded walls open for the matching
// upgrade code, platforms run their contact reaction.
#pragma once

#include <cstdint>

struct PlayerShip;

// The ship's upgrade code (each level + 1) equals the three code values.
bool ship_code_matches(const PlayerShip& ship, const int32_t code[3]);
// Scene worker, pass 1, after the ship's zone step: resolves and clears the pending contacts.
void resolve_player_contacts(PlayerShip* ship);
