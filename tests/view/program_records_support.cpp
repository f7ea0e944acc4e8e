// The World, then the model library, before the first test.
#include "support/program_records.h"
#include "world/world.h"

namespace {
const bool registered = register_program_records(construct_program_records);
}  // namespace
