#include "hud/loading_screen.h"

void show_loading_screen(int32_t) {}
