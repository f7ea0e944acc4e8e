// Placeholder first-frame builders: each family file replaces its own.
#include "models/object_library.h"

void generate_textures(ModelLibrary*) {}
