#include "models/shapes/shape_library.h"

#include "models/shapes/logo_picture.h"

// The families come with the shape library; the logo is the first one built.
void build_shape_lists() { build_logo_image_list(); }
