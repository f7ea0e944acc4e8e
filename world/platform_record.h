// Platforms: the flat or walled shapes beside the maze, and the appendage an infected island
// platform carries.
#pragma once

#include <cstdint>

#include "math/random_stream.h"
#include "world/outline.h"

// A closed ring of four bent-curve pieces (the random stream's pose record).
using CurveChain = CurveChainPose;

constexpr int32_t appendage_part_capacity = 30;

struct PlatformAppendage {
    CurveChain parts[appendage_part_capacity] = {};
    float part_anchor[appendage_part_capacity][3] = {};
    float part_scale[appendage_part_capacity][3] = {};
    int32_t part_count = 0;  // 3..12
    int32_t hits_left = 50;
    int32_t hits_max = 50;
    int32_t launch_period = 0;  // 5, 10 or 15
};

// What a platform is. Set-up gives each placed type its outline options, lists and contact
// reaction; the drawer of each type follows from it. The level build places the pads, the
// charge strips, the islands and the gates; the other types keep their drawers.
enum class PlatformType : int32_t {
    empty = -1,        // a free slot: drawn as nothing
    none = 0,          // constructed, not yet set up
    screen_box = 1,    // four textured walls with the delayed screen image and the code panel
    screen_box_b = 2,  // the same, lighting restored in the other order
    window_pad = 3,    // two walls and a stack of layered window quads
    code_box = 4,      // double-faced walls with the code panel
    emitter_pad = 5,   // round flat pad that fires craft rings and pushes the ship away
    shell_pad = 6,     // ribbon-chain base, ring or shape core, textured shells
    sphere_pad = 7,    // noisy sphere and ribbon ring; its pulse kills craft
    bar_stack = 8,     // stack of textured bars and a ribbon skirt
    charge_strip = 9,  // flat strip along a shape; discharges after the ship stays near it
    guarded_pad = 10,  // low round pad that pushes the ship to its rim
    island = 11,       // walled boundary of a landscape island; may be infected
    bridge_gate = 12,  // thin walled strip beside a bridge, drawn as a gate
    shape_gate = 13,   // walled strip along a shape, drawn as a gate
};

struct Platform {
    Outline outline{};
    uint8_t emitter = 0;
    uint8_t charge_platform = 0;
    int32_t effect_end_frame = 0;
    uint8_t cleared = 0;
    uint8_t collision_off = 0;
    PlatformType type = PlatformType::none;
    int32_t island_index = -1;
    int32_t contact_kind = 0;
    uint8_t triggered = 0;
    float size = 0.0f;
    float wall_height = 0.0f;
    int32_t seed = 0;
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float colour_b[3] = {0.0f, 0.0f, 0.0f};
    uint8_t animating = 0;
    int32_t anim_step = 0;
    int32_t zone_index = -1;
    int32_t anim_length = 10;
    int32_t charge = 0;
    int32_t charge_limit = 0;
    float wave_from[2] = {0.0f, 0.0f};
    float wave_to[2] = {0.0f, 0.0f};
    float wave_progress = 0.0f;
    PlatformAppendage* appendage = nullptr;  // owned
    // ship contacts
    uint8_t coded = 0;            // answers only a ship whose upgrade code equals `code`
    int32_t code[3] = {0, 0, 0};  // each 1..3
    uint8_t random_reaction = 0;  // the contact reaction is drawn (0..2) at each touch
    // drawing: a platform fixed to a bridge or hub of the maze is not drawn once its bridge is
    // destroyed; an island's beam pair stands on two feet
    uint8_t attached = 0;
    uint8_t on_bridge = 0;
    uint8_t on_hub = 0;
    int32_t attach_index = -1;  // the Bridge or Hub of the zone's maze
    uint8_t beam_pair = 0;
    float beam_a[2] = {0.0f, 0.0f};
    float beam_b[2] = {0.0f, 0.0f};
};

// Two draws: the outline's seed, then the platform's. Forgets any appendage without freeing it.
Platform* init_platform(Platform* platform);
// One draw.
PlatformAppendage* init_platform_appendage(PlatformAppendage* appendage);
// Gives a platform with an outline a new appendage of 3..12 random parts. Exits 2323663 (no
// segments), 64739 (already has one), 64738 (allocation failed).
void attach_platform_appendage(Platform* platform);
// Zone teardown: deletes the appendage, if any.
void free_platform_appendage(Platform* platform);

// The core of a shell pad: a ring for a seed of at least a quarter of the draw range, else the
// seeded shell chain of shape seed mod 20. The chain's shape, or -1 for a ring.
int32_t shell_pad_chain_shape(const Platform& platform);
