#include "app/screen_texts.h"

int32_t fps_frame_count;
int32_t fps_value;
uint32_t fps_window_start;

int scroll_line_due(int32_t count) {
    int32_t m = count % 31000;
    if (m <= 0 || m % 1000 != 0 || m / 1000 > 17) return 0;
    return m / 1000;
}

void add_due_scroll_line(int32_t) {}
void add_scroll_line(const char*) {}
void draw_help_overlay() {}
void start_fps_window() {}
void count_fps_frame(uint32_t) {}
void draw_fps_line() {}
