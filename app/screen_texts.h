// The game frame's own texts: the scroll lines, the help overlay, the frames-per-second line.
#pragma once

#include <cstdint>

extern int32_t fps_frame_count;
extern int32_t fps_value;
extern uint32_t fps_window_start;

// The scroll line due at this count of game frames, if any (1..17 every 1,000 frames).
int scroll_line_due(int32_t scroll_frame_count);
void add_due_scroll_line(int32_t scroll_frame_count);
void add_scroll_line(const char* text);
void draw_help_overlay();
void start_fps_window();
// Counts the frame; closes the one-second window when it has run out.
void count_fps_frame(uint32_t now_ms);
void draw_fps_line();
