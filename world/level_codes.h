// The four-letter level codes and the level seed they give.
#pragma once

#include <cstdint>

struct World;

// Four lower-case letters, no terminator; letter 0 is shown first and is the seed's top byte.
struct LevelCode {
    char letters[4];
};

constexpr int32_t level_code_table_size = 20;

// Codes of levels 0..19, back to back; filled once at start-up.
extern LevelCode level_code_table[level_code_table_size];
// The code of the level being built or played.
extern LevelCode current_level_code;

// Writes the table of level codes built at start-up.
void init_level_code_table();

// One step of the code counter: letter 0 counts fastest, letter 3 stops at 'z'.
void advance_level_code(LevelCode* code);

// The code of `level` into current_level_code: the table entry below 20, else the previous
// code advanced five times. Exit 424211 for a negative level.
void choose_current_level_code(int32_t level);

// The generation seed of a code. Draws from crt_rand, which the caller has just seeded with 1,
// and leaves the generator in a state the caller discards.
int32_t seed_from_level_code(const World* world, LevelCode code);

// The level build's seeding: crt_srand(1), choose the code, compute its seed and seed the
// generator with it. Returns the seed.
int32_t seed_level_generation(int32_t level);
