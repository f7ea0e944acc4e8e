/*
 * Owns the program's single library record and its lifetime. Construction zeroes every table and
 * seeds the value table from crt_srand(1). It also allocates the texture buffers and snapshot
 * ring, ending the process on any failed allocation. An exit handler frees the buffers and deletes
 * the level-texture names. The seeded readers turn table entries into unit values with a
 * repeatable sign, or follow a chain of lookups where each value keys the next.
 */
#include "models/model_library.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "math/random_stream.h"
#include "models/object_library.h"
#include "platform/platform.h"

ModelLibrary model_library;

namespace {

// std::atexit takes a function without arguments, so this binds the one library.
void destroy_program_model_library() { destroy_model_library(&model_library); }

unsigned char* allocate_zeroed(size_t bytes) {
    // calloc zero-fills the buffer and returns null on failure; each caller checks for that and
    // exits.
    return static_cast<unsigned char*>(std::calloc(bytes, 1));
}

}  // namespace

void construct_program_model_library() {
    // The capacity becomes turtle_program_length, so the program starts with 500 steps in use.
    construct_model_library(&model_library, k_turtle_program_capacity);
    // Registered only after construction, so the handler never runs on a half-built record.
    std::atexit(destroy_program_model_library);
}

ModelLibrary* construct_model_library(ModelLibrary* library, int capacity) {
    std::memset(library->turtle_segments, 0, sizeof library->turtle_segments);
    for (CurveSlot& slot : library->curve_slots)
        slot.start_point = slot.end_point = slot.start_tangent = slot.end_tangent = Vec3{};
    std::memset(library->trail_path_points, 0, sizeof library->trail_path_points);
    for (TurtleStep& step : library->turtle_program) {
        std::memset(&step, 0, sizeof step);
        // Opcode -1 does nothing and next -1 ends the walk, so any step left unwritten stops a run
        // there.
        step.opcode = -1;
        step.next_step = -1;
    }
    for (RectRecord& r : library->object_bounds) r = RectRecord{};
    std::memset(library->sample_points, 0, sizeof library->sample_points);
    for (RectRecord& r : library->sample_bounds) r = RectRecord{};
    init_level_texture(&library->level_texture, animation_phase[2]);
    for (RectRecord& r : library->object_trail_bounds) r = RectRecord{};
    library->texture_count = 0;
    library->bturtles_data = nullptr;
    library->bturtles_size = 0;
    library->turtle_segment_count = 0;
    library->turtle_program_length = capacity;
    library->turtle_opcode_count = turtle_opcodes_drawn;
    library->turtle_call_counter = 0;
    // Reseeding to 1 before the 10 000 draws gives the same table on every run; later crt_rand
    // callers continue from the state these draws leave.
    crt_srand(1);
    for (int32_t& v : library->seeded_table.values) v = crt_rand();
    std::memset(library->sample_point_counts, 0, sizeof library->sample_point_counts);
    library->texture_pixels = allocate_zeroed(k_texture_pixels_bytes);
    if (!library->texture_pixels) plat::fatal_exit(plat::ExitPlace::texture_pixels_not_allocated);
    library->large_texture_pixels = allocate_zeroed(k_large_texture_pixels_bytes);
    if (!library->large_texture_pixels) plat::fatal_exit(plat::ExitPlace::large_texture_pixels_not_allocated);
    for (unsigned char*& buffer : library->snapshot_ring) {
        buffer = allocate_zeroed(k_snapshot_bytes);
        if (!buffer) plat::fatal_exit(plat::ExitPlace::snapshot_buffer_not_allocated);
        // Every buffer in the snapshot ring is locked in memory as soon as it is allocated.
        plat::lock_memory(buffer, k_snapshot_bytes);
    }
    for (auto& row : library->lift_list_ids)
        for (int32_t& id : row) id = -1;
    return library;
}

void destroy_model_library(ModelLibrary* library) {
    std::free(library->texture_pixels);
    // Each pointer is nulled after freeing, so a second call only frees null pointers, which
    // std::free ignores.
    library->texture_pixels = nullptr;
    std::free(library->large_texture_pixels);
    library->large_texture_pixels = nullptr;
    for (unsigned char*& buffer : library->snapshot_ring) {
        std::free(buffer);
        buffer = nullptr;
    }
    for (int32_t* name : {&library->level_texture.texture_name_a, &library->level_texture.texture_name_b}) {
        const GLuint id = GLuint(*name);
        // A texture name is deleted only while a GL context exists, because at exit the window may
        // already be gone. The field is zeroed either way.
        if (id != 0 && plat::has_gl_context()) glDeleteTextures(1, &id);
        *name = 0;
    }
}

// The same key always gives the same result: u comes from entry a, and the sign from a second
// entry keyed by a + v, negated when that one scales above 0.5.
float seeded_unit_value(const ModelLibrary* library, uint32_t a, uint8_t is_signed) {
    int32_t v = seeded_entry(library->seeded_table, a);
    float u = float(v) * k_random_unit;
    if (!is_signed) return u;
    float w = float(seeded_entry(library->seeded_table, a + uint32_t(v))) * k_random_unit;
    return w > 0.5f ? -u : u;
}

int32_t walk_seeded_chain(const ModelLibrary* library, int32_t a, uint32_t b, uint32_t c) {
    // n counts down from b - c, and the final lookup adds one more: b = 5, c = 3 gives two looped
    // lookups plus one, three in all.
    for (uint32_t n = b - c; n != 0; --n) a = seeded_entry(library->seeded_table, uint32_t(a));
    return seeded_entry(library->seeded_table, uint32_t(a));
}
