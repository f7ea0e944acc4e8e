// The game frame's own texts: the scroll lines, the help overlay, the frames-per-second line.
#pragma once

#include <cstdint>

#include "hud/text_items.h"

extern int32_t fps_frame_count;
extern int32_t fps_value;
extern uint32_t fps_window_start;

constexpr int scroll_line_count = 17;

// The scroll line due at this count of game frames, if any (1..17 every 1,000 frames).
int scroll_line_due(int32_t scroll_frame_count);
// The text of scroll line 1..17, or null.
const char* scroll_line_text(int line);
// The text item of a scroll line: kind 3, window-anchored at (0.95, 0.95), moving left by
// 0.01 x 0.6 of the viewport per frame, living 1,000 frames.
TextItem make_scroll_line_item(const char* text);
// Adds the line due at this count to the text items (dropped when all 500 slots are busy).
void add_due_scroll_line(int32_t scroll_frame_count);
void add_scroll_line(const char* text);

// The help overlay's texts: the welcome lines and the directions of a keyboard or gamepad
// game (copied into a text buffer).
const char* help_welcome_text();
const char* help_directions_text(uint8_t gamepad);
// Draws the help overlay once (F8 held): welcome lines, help picture, directions.
void draw_help_overlay();

// Opens the first one-second window (first call of run_frame).
void start_fps_window();
// Counts the frame; closes the one-second window when more than 1000 ms have run out.
void count_fps_frame(uint32_t now_ms);
// "fps %i" (a static buffer).
const char* format_fps_line(int32_t value);
// Counts the frame and draws the line at (0.01, 0.01).
void draw_fps_line();
