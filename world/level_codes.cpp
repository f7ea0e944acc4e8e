/*
 * Keeps the twenty fixed level codes and the current code, and turns a level number into a
 * generation seed. seed_level_generation runs the steps in order: fix crt_rand's state, pick the
 * code, mix its letters into a seed, then reseed crt_rand with that seed.
 */
#include "world/level_codes.h"

#include <cstring>

#include "math/random_stream.h"
#include "platform/platform.h"

LevelCode level_code_table[level_code_table_size];
// Shown before the first level exists.
LevelCode current_level_code = {{'q', 'u', 'e', 'l'}};

namespace {

// Four letters per table entry, in level order; the static_assert ties the length to the table
// size plus the terminator.
constexpr char startup_codes[] =
    "brimcaskdunefernglowhuskislejoltkelploommirenookopalpikequayriftsilttarnvalewisp";
static_assert(sizeof startup_codes == 4 * level_code_table_size + 1);

}  // namespace

void init_level_code_table() {
    // The copy size is the table's 80 bytes, so the string's terminating zero is left out.
    std::memcpy(level_code_table, startup_codes, sizeof level_code_table);
}

void advance_level_code(LevelCode* code) {
    char* c = code->letters;
    ++c[0];
    for (int i = 0; i < 4; ++i) {
        // Clamping before the overflow test keeps the last letter at 'z' instead of wrapping, so
        // "zzzz" becomes "aaaz".
        if (i == 3 && c[3] > 'z') c[3] = 'z';
        if (c[i] > 'z') {
            c[i] = 'a';
            if (i < 3) ++c[i + 1];
        }
    }
}

void choose_current_level_code(int32_t level) {
    if (level < 0) plat::fatal_exit(plat::ExitPlace::negative_level);
    if (level < level_code_table_size) {
        current_level_code = level_code_table[level];
        return;
    }
    // Steps from whatever current_level_code already holds, so level 20 gets entry 19 advanced
    // five times only when level 19 was chosen just before.
    for (int k = 0; k < 5; ++k) advance_level_code(&current_level_code);
}

int32_t seed_from_level_code(const World*, LevelCode code) {
    const auto letter = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(code.letters[i])); };
    // Letter 0 becomes the top byte, letter 3 the bottom byte.
    uint32_t seed = letter(0) << 24 | letter(1) << 16 | letter(2) << 8 | letter(3);
    // The pass count is itself drawn from crt_rand, which is why the caller must seed it first.
    const int32_t passes = crt_rand() % 1000 + 1000;
    for (int32_t i = 0; i < passes; ++i) {
        const uint32_t sum = static_cast<uint32_t>(i) + static_cast<uint32_t>(passes) + seed;
        // Each pass reseeds from the pass index, the pass count and the running seed, then XORs
        // four draws into the seed's four byte lanes.
        crt_srand(sum % 4294967293u);
        const int32_t b = crt_rand(), d = crt_rand(), e = crt_rand(), f = crt_rand();
        seed ^= static_cast<uint32_t>((i + b) % 256) << 24 | static_cast<uint32_t>((i + d) % 256) << 16 |
                static_cast<uint32_t>((i + e) % 256) << 8 | static_cast<uint32_t>((i + f) % 256);
    }
    return static_cast<int32_t>(seed);
}

int32_t seed_level_generation(int32_t level) {
    crt_srand(1);
    choose_current_level_code(level);
    const int32_t seed = seed_from_level_code(nullptr, current_level_code);
    crt_srand(static_cast<uint32_t>(seed));
    return seed;
}
