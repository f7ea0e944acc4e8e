#include "hud/vector_font.h"

void build_font_lists() {}
