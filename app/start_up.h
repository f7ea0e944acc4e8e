// The start-up sequence run from the window's create operation.
#pragma once

#include <cstdint>

// Seeds the generator with the clock and fills deck A's random table, the stream's, then deck B's.
void seed_random_tables(uint32_t clock_seed);
// GL entry points, shader programs, index tables and memory locks, then the workers.
void init_gl_and_workers();
// The level-independent data built from fixed seeds (live generator, seed 123456).
void build_startup_data();
// Binds the embedded resources to their pointer cells.
void bind_program_resources();
// The level textures' hook of the simulation worker (half 0) and the half worker (half 1):
// that half for the current level and third animation phase.
void generate_level_texture_of_frame(int half);
