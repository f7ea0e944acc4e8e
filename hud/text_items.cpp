// The text-item table and its drawing.
#include "hud/text_items.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/random_stream.h"
#include "hud/vector_font.h"

// A slot whose active is 0 is free for add_text_item.
TextItem text_items[text_item_capacity];
// Items drawn in the latest draw_text_items pass.
int32_t text_items_drawn = 0;

namespace {

void draw_item_text(const TextItem& t, int32_t style, float model_z) {
    // The clamp keeps a stored length longer than the buffer from reading past the text.
    const int32_t length = std::min(t.length, text_item_text_size);
    if (t.screen_anchored)
        draw_screen_text(t.text, length, t.x, t.y, style);
    else
        draw_model_text(t.text, length, t.x, t.y, model_z, style);
}

// A dark grey line of width 5, drawn under the text in the same style, makes the halo.
void draw_halo_pass(const TextItem& t, int32_t style) {
    set_gl_color(0.1f, 0.1f, 0.1f);
    set_gl_line_width(5.0f);
    draw_item_text(t, style, 0.0f);
}

void set_dimmed_colour(const TextItem& t) {
    // f runs from 0.5 at life 0 to 1 at life 1; a life of 0.5 gives 0.75.
    const float f = t.life * 0.5f + 0.5f;
    set_gl_color(t.r * f, t.g * f, t.b * f);
}

void init_slots() {
    const TextItem blank = make_blank_text_item();
    for (TextItem& t : text_items) t = blank;
    text_items_drawn = 0;
}

// Static initialisation of the table.
const bool text_items_ready = (init_slots(), true);

}  // namespace

// Zeroed, so active is 0 and a blank slot counts as free.
TextItem make_blank_text_item() {
    TextItem t;
    std::memset(&t, 0, sizeof t);
    t.screen_anchored = 1;
    t.life = 1.0f;
    return t;
}

TextItem make_screen_text_item(const char* text, int32_t kind, float r, float g, float b, float x,
                               float y, float decay, float vx) {
    TextItem item = make_blank_text_item();
    // The text is cut to text_item_text_size bytes and stored without a terminator; length tells
    // the drawers how much to use.
    item.length = int32_t(std::min(std::strlen(text), size_t(text_item_text_size)));
    std::memcpy(item.text, text, size_t(item.length));
    item.kind = kind;
    item.r = r;
    item.g = g;
    item.b = b;
    // vy stays 0 from the blank, so items made here move only horizontally.
    item.decay = decay;
    item.vx = vx;
    item.x = x;
    item.y = y;
    return item;
}

void init_text_items() { init_slots(); }

// Only the active flags are cleared; the contents stay until overwritten.
void deactivate_text_items() {
    for (TextItem& t : text_items) t.active = 0;
}

int32_t add_text_item(const TextItem& item) {
    // The first inactive slot takes the item, whatever the item's own active flag; -1 when every
    // slot is active.
    for (int32_t k = 0; k < text_item_capacity; ++k) {
        TextItem& slot = text_items[k];
        if (slot.active != 0) continue;
        slot = item;
        slot.active = 1;
        return k;
    }
    return -1;
}

void draw_text_item(int32_t index) {
    select_modelview_matrix();
    const TextItem& t = text_items[index];
    // Unknown kinds draw nothing, yet draw_text_items still advances and counts them.
    switch (t.kind) {
        case text_kind_halo:
        case text_kind_large_halo: {
            const int32_t style = t.kind == text_kind_halo ? font_outline_style : font_cell_style;
            draw_halo_pass(t, style);
            set_dimmed_colour(t);
            set_gl_line_width(1.0f);
            draw_item_text(t, style, 0.0f);
            break;
        }
        case text_kind_flicker: {
            draw_halo_pass(t, font_outline_style);
            // A random grey per frame: a draw of 0 gives 0.5 and 32767 gives 1.0.
            const float k = float(take_random_int()) / 32767.0f * 0.5f + 0.5f;
            set_gl_color(k, k, k);
            set_gl_line_width(1.0f);
            draw_item_text(t, font_outline_style, 0.0f);
            break;
        }
        case text_kind_plain:
            set_dimmed_colour(t);
            // Plain items have no halo and keep whatever line width was last set.
            draw_item_text(t, font_outline_style, -1000.0f);
            break;
        default:
            break;
    }
}

void advance_text_item(TextItem* t) {
    // Moves by 0.6 of the velocity, then ages by the decay. A life at or below 0, or NaN, makes
    // the item inactive, so it is drawn on its last frame first.
    t->x += t->vx * 0.6f;
    t->y += t->vy * 0.6f;
    t->life -= t->decay;
    if (!(t->life > 0.0f)) {
        t->life = 0.0f;
        t->active = 0;
    }
}

void draw_text_items() {
    (void)text_items_ready;
    text_items_drawn = 0;
    disable_lighting_guarded();
    // World-anchored items draw first with the depth test on; each item is advanced right after it
    // is drawn, so items age only while drawn.
    for (int32_t k = 0; k < text_item_capacity; ++k) {
        if (!text_items[k].active || text_items[k].screen_anchored) continue;
        draw_text_item(k);
        advance_text_item(&text_items[k]);
        ++text_items_drawn;
    }
    // Screen-anchored items draw with the depth test off, so they stay over the scene.
    disable_gl_cap(GL_DEPTH_TEST);
    for (int32_t k = 0; k < text_item_capacity; ++k) {
        if (!text_items[k].active || !text_items[k].screen_anchored) continue;
        draw_text_item(k);
        advance_text_item(&text_items[k]);
        ++text_items_drawn;
    }
    enable_gl_cap(GL_DEPTH_TEST);
    enable_lighting_guarded();
}
