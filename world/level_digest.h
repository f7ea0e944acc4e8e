// A digest of a built level's generated records, for the tests and the benchmark: the same
// level code must give the same digest on every machine, run and thread count.
//
// Object ids are taken relative to `id_base` (the id counter before the build) and GL names
// only as present or not, so rebuilding a level in the same process gives the same digest.
#pragma once

#include <cstdint>

struct Landscape;
struct World;
struct Zone;

// The parts of a zone's digest, each on its own.
struct ZoneDigest {
    uint64_t header;
    uint64_t maze;       // hubs, hub outlines, bridges, bridge lines, crossings
    uint64_t platforms;  // with their appendages
    uint64_t items;      // items and the item grid
    uint64_t craft;      // placed craft and the ring pool
    uint64_t markers;
    uint64_t maze_grid;
    uint64_t broadphase;
    uint64_t landscape;  // heights, flags (without `masked`), islands, shore cells, meshes
};

// Continues the 64-bit FNV-1a digest `h` over a landscape's generated data: heights, flags
// (without `masked`), island ids, shore directions, islands, the tiles' shore cells and line
// indices, and its mesh records.
uint64_t digest_landscape_into(const Landscape& landscape, uint64_t h);

ZoneDigest digest_zone_parts(const Zone& zone, int32_t id_base);
uint64_t digest_zone(const Zone& zone, int32_t id_base);
// Every zone, the recipes, templates, lifts, goal, ship start and level values.
uint64_t digest_level(const World& world, int32_t id_base);
