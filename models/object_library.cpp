#include "models/object_library.h"

void build_model_library() {}
