// The World, the model library and the particle pools, before the first test.
#include "support/program_records.h"
#include "hud/particle_pools.h"
#include "world/world.h"

namespace {
const bool registered = register_program_records([] {
    construct_program_records();
    construct_particle_pools();
});
}  // namespace
