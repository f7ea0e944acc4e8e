// The vector font and the screen text drawn with it.
//
// 43 glyphs on a 6 x 6 grid, compiled once at start-up into two sets of display lists: the
// outline set (cell 7.0, strokes joining the on cells; style 0) and the cell set (cell 25.0,
// one square per on cell; style 1). Strings advance 7.5 cells per character; "^" starts a
// new line 7.5 cells lower at the string's start x.
//
// The drawers run on the main thread with recording off. Their matrix operations and list
// calls go through the GL wrappers, so they also record correctly while deferred_draw_mode
// is set (the window anchor then uses the kept projection and viewport).
#pragma once

#include <cstdint>

constexpr int32_t font_glyph_count = 43;       // character indexes 0..42
constexpr int32_t font_bitmap_count = 42;      // stored bitmaps (every glyph but the space)
constexpr int32_t font_grid = 6;               // cells per row and per column
constexpr int32_t font_list_reserve = 60;      // list ids reserved per set
constexpr int32_t font_space_index = 26;
constexpr float font_advance_cells = 7.5f;     // 6 cells of glyph + 1.5 cells of gap
constexpr double screen_text_eye_depth = 3000.0;

enum FontStyle : int32_t { font_outline_style = 0, font_cell_style = 1 };

// Stored bitmaps, row-major, row 0 at the top, column 0 at the left; 0 or 1.
extern const int32_t (&glyph_bitmaps)[font_bitmap_count][font_grid * font_grid];
// Character index -> its 36 cells (entry 26 is the blank glyph). Filled by build_font_lists.
extern const int32_t* glyph_table[font_glyph_count];
// First list id of the outline set [0] and of the cell set [1].
extern int32_t font_list_bases[2];
extern float font_outline_cell_size;  // 7.0 once built
extern float font_large_cell_size;    // 25.0 once built

// The character index of c (0..42), or -1 for "^" and every character without a glyph.
int32_t glyph_index_of(char c);
// The cells of a glyph (never null for 0..42, whether or not the font is built).
const int32_t* glyph_cells(int32_t index);

// One stroke of the outline style; a zero-length stroke marks a lone node.
struct GlyphLine {
    float x0, y0, x1, y1;
};
constexpr int32_t glyph_line_capacity = 36 * 9;
// The GL_LINES of draw_glyph_outline for a glyph at cell size s, in emission order.
// Returns the count written (at most glyph_line_capacity).
int32_t collect_glyph_outline_lines(int32_t index, float s, GlyphLine* out);

// Fills glyph_table and compiles both list sets. Exit 9499 when a list is already open.
void build_font_lists();
// Immediate-mode glyph emitters (used inside list compilation).
void draw_glyph_outline(int32_t index);
void draw_glyph_cells(int32_t index, float cell_size);

// `length` characters of text in the current modelview, first glyph at (x, y, z).
void draw_model_text(const char* text, int32_t length, float x, float y, float z, int32_t style);
// `length` characters anchored at the window point (fx, fy) (fractions of the viewport, x
// from the left, y from the top), at eye distance 3000, in the current colour and line width.
void draw_screen_text(const char* text, int32_t length, float fx, float fy, int32_t style);
// As draw_screen_text with the outline set, each glyph first as a dark halo (grey 0.1, line
// width 5) then in the colour (line width 1). Depth test off while it draws, on afterwards.
void draw_halo_text(const char* text, int32_t length, float fx, float fy, float r, float g, float b);

// The pen positions of a string laid out from (x, y): one entry per glyph that draws
// (spaces, "^" and characters without a glyph draw nothing). Returns the count written.
struct GlyphPlacement {
    int32_t index;
    float x, y;
};
int32_t layout_text(const char* text, int32_t length, float x, float y, float cell_size,
                    GlyphPlacement* out, int32_t capacity);
