// The model library before the first test.
#include "models/model_library.h"
#include "support/program_records.h"

namespace {
const bool registered = register_program_records(construct_program_model_library);
}  // namespace
