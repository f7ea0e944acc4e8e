// The six writers of the turtle program buffer. A writer overwrites only the steps and
// fields it names; everything else keeps what the previous writer left there, and the runs
// that follow read it. Draws come from the random stream.
#pragma once

#include <cstdint>

#include "models/model_library.h"

// Colour, opcode and argument (3 draws); with n >= 2 also next step, length and a signed
// angle (4 more draws). The caller sets turtle_program_length.
void randomise_program_step(TurtleStep* step, int32_t n, float scale);
// Six steps; 2 draws (the turn of step 2).
void load_program_preset_a(ModelLibrary* library);
// Nine steps; 7 draws (step 8 is randomised).
void load_program_preset_b(ModelLibrary* library);
// 1..499 steps from modular arithmetic on the seed; no draws.
void generate_seeded_program(ModelLibrary* library, uint32_t k);
// A five-step head and up to 484 seeded steps; 8 draws.
void generate_random_program(ModelLibrary* library, uint32_t k);
// A selector-driven walk of b mod 500 steps closed by a loop back to step 0; no draws.
void generate_turtle_program(ModelLibrary* library, int32_t a, int32_t b);
