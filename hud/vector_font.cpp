// The vector font: glyph bitmaps, the two list sets and the string drawers.
#include "hud/vector_font.h"

#include <GL/gl.h>

#include "gl/cached_lists.h"
#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "hud/screen_lists.h"

namespace {

// 36 cells per glyph.
constexpr int cells = font_grid * font_grid;

// The bitmaps as rows of six cells, top row first.
constexpr const char* glyph_rows[font_bitmap_count] = {
    "111111" "100001" "100001" "111111" "100001" "100001",  // a
    "111111" "100001" "111110" "100001" "100001" "111110",  // b
    "011111" "100000" "100000" "100000" "100000" "011111",  // c
    "111110" "100001" "100001" "100001" "100001" "111110",  // d
    "111111" "100000" "111111" "100000" "100000" "111111",  // e
    "111111" "100000" "111111" "100000" "100000" "100000",  // f
    "011110" "100001" "100000" "100111" "100001" "011110",  // g
    "100001" "100001" "111111" "100001" "100001" "100001",  // h
    "111110" "001000" "001000" "001000" "001000" "111110",  // i
    "111110" "001000" "001000" "001000" "101000" "111000",  // j
    "100011" "100100" "111000" "101100" "100010" "100001",  // k
    "111000" "010000" "010000" "010000" "010010" "111110",  // l
    "100001" "110011" "101101" "100001" "100001" "100001",  // m
    "100001" "110001" "101001" "100101" "100011" "100001",  // n
    "011110" "100001" "100001" "100001" "100001" "011110",  // o
    "111110" "100001" "111110" "100000" "100000" "110000",  // p
    "011110" "100001" "100001" "100101" "100011" "011111",  // q
    "111110" "100001" "111111" "101000" "100100" "100011",  // r
    "011111" "100000" "111110" "000001" "100001" "111110",  // s
    "111110" "101010" "001000" "001000" "001000" "011100",  // t
    "100001" "100001" "100001" "100001" "100001" "011110",  // u
    "100001" "100001" "010010" "010010" "010010" "001100",  // v
    "100001" "101001" "101001" "101001" "101001" "011110",  // w
    "100001" "100001" "010010" "011110" "010010" "100001",  // x
    "100001" "100001" "011111" "000001" "000001" "011110",  // y
    "111111" "100010" "000100" "001000" "010001" "111111",  // z
    "000000" "000000" "000000" "000000" "001100" "001100",  // .
    "011110" "110001" "101001" "100101" "100011" "011110",  // 0
    "001100" "010100" "100100" "000100" "000100" "111111",  // 1
    "111110" "000001" "011111" "100000" "100000" "011110",  // 2
    "111110" "000001" "011110" "000001" "100001" "011110",  // 3
    "100001" "100001" "111111" "000001" "000001" "000001",  // 4
    "011111" "100000" "011110" "000001" "100001" "011110",  // 5
    "011111" "100000" "111110" "100001" "100001" "011110",  // 6
    "011111" "100001" "000010" "000100" "000100" "001110",  // 7
    "011110" "100001" "011110" "100001" "100001" "011110",  // 8
    "011110" "100001" "011110" "000001" "000001" "011110",  // 9
    "000001" "000010" "000100" "001000" "010000" "100000",  // /
    "000000" "000000" "000000" "001100" "000100" "000100",  // ,
    "001100" "000100" "000100" "000000" "000000" "000000",  // #
    "000000" "000000" "011110" "000000" "000000" "000000",  // -
    "010010" "001100" "111111" "001100" "010010" "000000",  // *
};

struct BitmapStore {
    int32_t v[font_bitmap_count][cells];
};

// '1' becomes 1 and any other character becomes 0. Each glyph string is the six six-character rows
// joined, so index k is row k / 6, column k % 6.
constexpr BitmapStore make_bitmaps() {
    BitmapStore s{};
    for (int g = 0; g < font_bitmap_count; ++g)
        for (int k = 0; k < cells; ++k) s.v[g][k] = glyph_rows[g][k] == '1' ? 1 : 0;
    return s;
}

constexpr BitmapStore bitmap_store = make_bitmaps();

// All cells off. It stands in for the space and for any index out of range.
const int32_t blank_glyph[cells] = {};

// Character index -> stored bitmap, or the blank glyph for the space.
const int32_t* static_glyph(int32_t index) {
    if (index == font_space_index) return blank_glyph;
    // The space has no stored bitmap, so indexes above 26 shift down by one. For example, '.' is
    // index 27 and reads bitmap 26.
    return glyph_bitmaps[index < font_space_index ? index : index - 1];
}

bool cell_on(const int32_t* g, int i, int j) {
    // Cells outside the grid read as off, so neighbour tests at the edges need no special case.
    if (i < 0 || i >= font_grid || j < 0 || j >= font_grid) return false;
    return g[i * font_grid + j] != 0;
}

// Any style other than font_cell_style picks the outline size here and the outline list base
// below.
float cell_size_of(int32_t style) { return style == font_cell_style ? font_large_cell_size : font_outline_cell_size; }
int32_t list_base_of(int32_t style) { return font_list_bases[style == font_cell_style ? 1 : 0]; }

// Walks a string: calls draw(index, x, y) at the pen position of every glyph that draws.
template <typename Draw>
void walk_text(const char* text, int32_t length, float x, float y, float c, Draw draw) {
    // One advance is 7.5 cells: 52.5 units with the outline cell of 7.0 and 187.5 with the large
    // cell of 25.0.
    const float step = font_advance_cells * c;
    float px = x, py = y;
    for (int32_t k = 0; k < length; ++k) {
        const char ch = text[k];
        // '^' returns the pen to the start x and moves it down one advance. It does not move the
        // pen across.
        if (ch == '^') {
            px = x;
            py -= step;
            continue;
        }
        const int32_t index = glyph_index_of(ch);
        // Characters without a glyph (index -1) and spaces draw nothing, but the pen still moves
        // past them.
        if (index >= 0 && index != font_space_index) draw(index, px, py);
        px += step;
    }
}

void draw_glyph_list_at(int32_t list_id, float x, float y, float z) {
    // The translate is undone by its negation rather than by a matrix push and pop, so the
    // modelview returns to its previous value up to float rounding.
    translate_matrix(x, y, z);
    call_display_list(list_id);
    translate_matrix(-x, -y, -z);
}

// Compiles list base + index for every glyph under the list-compile guard.
int32_t compile_glyph_set(void (*emit)(int32_t index, float c), float c) {
    const int32_t base = static_cast<int32_t>(glGenLists(font_list_reserve));
    // List base + index holds the drawing of glyph index, which is the id that the drawers call.
    // 43 of the 60 reserved ids are compiled.
    for (int32_t index = 0; index < font_glyph_count; ++index) {
        open_guarded_list(static_cast<uint32_t>(base + index));
        emit(index, c);
        close_guarded_list();
    }
    return base;
}

}  // namespace

// Binds the public name to the compile-time store, so glyph_bitmaps is available before
// build_font_lists runs.
const int32_t (&glyph_bitmaps)[font_bitmap_count][cells] = bitmap_store.v;

// Null until build_font_lists fills it. Meanwhile glyph_cells falls back to static_glyph.
const int32_t* glyph_table[font_glyph_count] = {};
int32_t font_list_bases[2] = {0, 0};
float font_outline_cell_size = 7.0f;
float font_large_cell_size = 25.0f;

int32_t glyph_index_of(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    // '0' is 48, so digits map to 28..37 and follow '.' at 27.
    if (c >= '0' && c <= '9') return c - 20;
    switch (c) {
        case ' ': return font_space_index;
        case '.': return 27;
        case '/': return 38;
        case ',': return 39;
        case '#': return 40;
        case '-': return 41;
        case '*': return 42;
        default: return -1;  // "^" and characters without a glyph
    }
}

const int32_t* glyph_cells(int32_t index) {
    // An index out of range yields the blank glyph rather than null.
    if (index < 0 || index >= font_glyph_count) return blank_glyph;
    return glyph_table[index] != nullptr ? glyph_table[index] : static_glyph(index);
}

int32_t collect_glyph_outline_lines(int32_t index, float s, GlyphLine* out) {
    const int32_t* g = glyph_cells(index);
    int32_t n = 0;
    // Node (i, j) sits at (s(j + 1), -s(i + 1)), one cell in from the pen, with rows going down.
    auto node_x = [s](int j) { return s * float(j + 1); };
    auto node_y = [s](int i) { return -s * float(i + 1); };
    auto line = [&](int i, int j, int i2, int j2) {
        out[n++] = GlyphLine{node_x(j), node_y(i), node_x(j2), node_y(i2)};
    };
    for (int i = 0; i < font_grid; ++i) {
        for (int j = 0; j < font_grid; ++j) {
            if (!cell_on(g, i, j)) continue;
            // Each on cell emits a zero-length line for its node, then a line to each on neighbour
            // left, right, up and down. A diagonal is emitted only when neither orthogonal cell on
            // that corner is on. A shared link is emitted once from each end, and each cell emits
            // at most 9 lines, which is what glyph_line_capacity allows for.
            line(i, j, i, j);
            const bool left = cell_on(g, i, j - 1), right = cell_on(g, i, j + 1);
            const bool up = cell_on(g, i - 1, j), down = cell_on(g, i + 1, j);
            if (left) line(i, j, i, j - 1);
            if (right) line(i, j, i, j + 1);
            if (up) line(i, j, i - 1, j);
            if (down) line(i, j, i + 1, j);
            // For example, with cells (0,0) and (1,1) on and (0,1), (1,0) off, (0,0) links to
            // (1,1) here and (1,1) links back through the line above.
            if (!left && !up && cell_on(g, i - 1, j - 1)) line(i, j, i - 1, j - 1);
            if (!right && !down && cell_on(g, i + 1, j + 1)) line(i, j, i + 1, j + 1);
            if (!right && !up && cell_on(g, i - 1, j + 1)) line(i, j, i - 1, j + 1);
            if (!left && !down && cell_on(g, i + 1, j - 1)) line(i, j, i + 1, j - 1);
        }
    }
    return n;
}

void draw_glyph_outline(int32_t index) {
    if (index == font_space_index) return;
    // 324 strokes of 16 bytes, about 5 KB, on the stack.
    GlyphLine lines[glyph_line_capacity];
    const int32_t n = collect_glyph_outline_lines(index, font_outline_cell_size, lines);
    glBegin(GL_LINES);
    for (int32_t k = 0; k < n; ++k) {
        glVertex3f(lines[k].x0, lines[k].y0, 0.0f);
        glVertex3f(lines[k].x1, lines[k].y1, 0.0f);
    }
    glEnd();
}

void draw_glyph_cells(int32_t index, float c) {
    if (index == font_space_index) return;
    const int32_t* g = glyph_cells(index);
    for (int i = 0; i < font_grid; ++i) {
        for (int j = 0; j < font_grid; ++j) {
            if (!cell_on(g, i, j)) continue;
            // Each on cell becomes a closed square of side c. Column j spans x from j·c to (j +
            // 1)·c, and row i spans y from -i·c to -i·c + c, so row 0 lies above the pen line.
            const float x0 = float(j) * c, x1 = float(j + 1) * c;
            const float y0 = -float(i) * c, y1 = -float(i) * c + c;
            glBegin(GL_LINE_STRIP);
            glVertex3f(x0, y0, 0.0f);
            glVertex3f(x1, y0, 0.0f);
            glVertex3f(x1, y1, 0.0f);
            glVertex3f(x0, y1, 0.0f);
            glVertex3f(x0, y0, 0.0f);
            glEnd();
        }
    }
}

void build_font_lists() {
    // The emitters read cells through glyph_cells, so the table is filled before compiling.
    for (int32_t index = 0; index < font_glyph_count; ++index) glyph_table[index] = static_glyph(index);
    // The sizes are set before compiling because the lists bake them in.
    font_outline_cell_size = 7.0f;
    font_large_cell_size = 25.0f;
    // The outline emitter ignores the passed size and uses font_outline_cell_size, which was set
    // just above.
    font_list_bases[0] = compile_glyph_set([](int32_t index, float) { draw_glyph_outline(index); },
                                           font_outline_cell_size);
    font_list_bases[1] = compile_glyph_set(draw_glyph_cells, font_large_cell_size);
}

int32_t layout_text(const char* text, int32_t length, float x, float y, float cell_size,
                    GlyphPlacement* out, int32_t capacity) {
    int32_t n = 0;
    walk_text(text, length, x, y, cell_size, [&](int32_t index, float px, float py) {
        // Placements beyond capacity are dropped, so the count returned never exceeds capacity.
        if (n < capacity) out[n++] = GlyphPlacement{index, px, py};
    });
    return n;
}

void draw_model_text(const char* text, int32_t length, float x, float y, float z, int32_t style) {
    const int32_t base = list_base_of(style);
    walk_text(text, length, x, y, cell_size_of(style),
              [&](int32_t index, float px, float py) { draw_glyph_list_at(base + index, px, py, z); });
}

void draw_screen_text(const char* text, int32_t length, float fx, float fy, int32_t style) {
    float a[3];
    // The anchor's position, returned in a, becomes the origin of the first glyph. The pop_matrix
    // that follows matches each begin_window_anchor in this file.
    begin_window_anchor(fx, fy, screen_text_eye_depth, a);
    draw_model_text(text, length, a[0], a[1], a[2], style);
    pop_matrix();
}

void draw_halo_text(const char* text, int32_t length, float fx, float fy, float r, float g, float b) {
    disable_gl_cap(GL_DEPTH_TEST);
    float a[3];
    begin_window_anchor(fx, fy, screen_text_eye_depth, a);
    const int32_t base = font_list_bases[0];
    walk_text(text, length, a[0], a[1], font_outline_cell_size, [&](int32_t index, float px, float py) {
        // Each glyph is drawn twice from the same outline list: first a wide dark pass, then a
        // thin pass in the colour over it. The line width returns to 1 before the colour pass.
        translate_matrix(px, py, a[2]);
        set_gl_color(0.1f, 0.1f, 0.1f);
        set_gl_line_width(5.0f);
        call_display_list(base + index);
        set_gl_line_width(1.0f);
        set_gl_color(r, g, b);
        call_display_list(base + index);
        translate_matrix(-px, -py, -a[2]);
    });
    pop_matrix();
    enable_gl_cap(GL_DEPTH_TEST);
}
