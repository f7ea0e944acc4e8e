#include "models/shapes/shape_library.h"

void build_shape_lists() {}
