// The loading screen drawn by long builders on the main thread.
#pragma once

#include <cstdint>

// Draws one progress frame for a stage code, at most every 100 ms.
void show_loading_screen(int32_t code);
