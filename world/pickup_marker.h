// The collectable markers of a zone and their pool. Plain records: the game simulation spawns
// and collects them, the scene renderer draws them.
#pragma once

#include <cstdint>

constexpr int32_t marker_pool_capacity = 150;

enum PickupKind : int16_t {
    pickup_upgrade_1 = 1,
    pickup_upgrade_2 = 2,
    pickup_upgrade_3 = 3,
    pickup_bomb = 4,
    pickup_health = 5,
};

struct PickupMarker {
    uint8_t alive;
    int16_t kind;
    float position[2];  // zone-local
    float base_height;
    float ground_height;
    float scale;
    float radius;
    float fade;  // 1.0 after the pool's initialisation, 0 after a spawn
    int32_t value;
    int16_t anim_counter;
    int16_t anim_limit;
    int32_t seed;
};

// A slot is handed out once between two initialisations; collecting a marker does not free it.
struct PickupMarkerPool {
    PickupMarker slots[marker_pool_capacity];
    int32_t free_slots[marker_pool_capacity];
    int32_t free_position;
    int32_t live_count;  // slots handed out
};
