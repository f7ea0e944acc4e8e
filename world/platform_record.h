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
    CurveChain parts[appendage_part_capacity];
    float part_anchor[appendage_part_capacity][3];
    float part_scale[appendage_part_capacity][3];
    int32_t part_count;  // 3..12
    int32_t hits_left;
    int32_t hits_max;
    int32_t launch_period;  // 5, 10 or 15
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
    Outline outline;
    uint8_t emitter;
    uint8_t charge_platform;
    int32_t effect_end_frame;
    uint8_t cleared;
    uint8_t collision_off;
    PlatformType type;
    int32_t island_index;
    int32_t contact_kind;
    uint8_t triggered;
    float size;
    float wall_height;
    int32_t seed;
    float colour[3];
    float colour_b[3];
    uint8_t animating;
    int32_t anim_step;
    int32_t zone_index;
    int32_t anim_length;
    int32_t charge;
    int32_t charge_limit;
    float wave_from[2];
    float wave_to[2];
    float wave_progress;
    PlatformAppendage* appendage;  // owned
    // ship contacts
    uint8_t coded;           // answers only a ship whose upgrade code equals `code`
    int32_t code[3];         // each 1..3
    uint8_t random_reaction; // the contact reaction is drawn (0..2) at each touch
    // drawing: a platform fixed to a bridge or hub of the maze is not drawn once its bridge is
    // destroyed; an island's beam pair stands on two feet
    uint8_t attached = 0;
    uint8_t on_bridge = 0;
    uint8_t on_hub = 0;
    int32_t attach_index = -1;  // the Bridge or Hub of the zone's maze
    uint8_t beam_pair = 0;
    float beam_a[2] = {};
    float beam_b[2] = {};
};

// Two draws: the outline's seed, then the platform's.
Platform* init_platform(Platform* platform);
// One draw.
PlatformAppendage* init_platform_appendage(PlatformAppendage* appendage);
// Gives a platform with an outline a new appendage of 3..12 random parts. Exits 2323663 (no
// segments), 64739 (already has one), 64738 (allocation failed).
void attach_platform_appendage(Platform* platform);
// Zone teardown: deletes the appendage, if any.
void free_platform_appendage(Platform* platform);
