/*
 * Supplies the object library fixtures. fresh_library keeps one heap record and destroys and
 * rebuilds it on every call after the first. built_library builds a single record once per program
 * and points the build's progress and sound hooks at recorders that append to it through the
 * file-level pointer. It puts the caller's hooks back afterwards.
 */
#include "models/object_library_support.h"

#include "math/random_stream.h"
#include "platform/platform.h"

namespace objlibtest {

namespace {

// The recorders write through this pointer, so they must only run while built_library has it set.
BuiltLibrary* recording = nullptr;

void record_progress(int32_t code) { recording->progress.push_back({code, crt_rand_state}); }

void record_sound(int32_t id, int32_t volume_step) {
    // impostors_made records whether the first impostor list id was already non-zero when the
    // sound played.
    recording->sounds.push_back(
        {id, volume_step, recording->progress.size(), recording->lib->impostor_list_ids[0][0] != 0});
}

}  // namespace

ModelLibrary* fresh_library() {
    static ModelLibrary* lib = nullptr;
    if (lib)
        destroy_model_library(lib);
    else
        lib = new ModelLibrary;
    construct_model_library(lib, k_turtle_program_capacity);
    return lib;
}

const BuiltLibrary& built_library() {
    static BuiltLibrary built;
    // A non-null lib means the build has already run; later calls return the same record
    // unchanged.
    if (built.lib) return built;
    static ModelLibrary* lib = new ModelLibrary;
    construct_model_library(lib, k_turtle_program_capacity);
    plat::ResourceBytes bturtles;
    plat::find_resource("BTURTLES", "TBIN", &bturtles);
    lib->bturtles_data = bturtles.data;
    lib->bturtles_size = bturtles.size;
    built.lib = lib;
    recording = &built;
    void (*saved_progress)(int32_t) = model_hooks.show_progress;
    void (*saved_sound)(int32_t, int32_t) = model_hooks.play_sound_effect;
    model_hooks.show_progress = record_progress;
    model_hooks.play_sound_effect = record_sound;
    set_live_rand(true);
    build_model_library_into(lib, &built.stats);
    model_hooks.show_progress = saved_progress;
    model_hooks.play_sound_effect = saved_sound;
    recording = nullptr;
    return built;
}

}  // namespace objlibtest
