// Text items: short-lived strings that move across the screen or the scene and fade.
//
// A fixed table of 500 records; add_text_item copies a filled record into the first free
// slot (dropped without notice when all are active); draw_text_items draws every active item
// once per frame, moves it, ages it and frees it when its life is used up. Main thread,
// recording off.
#pragma once

#include <cstdint>

constexpr int32_t text_item_capacity = 500;
constexpr int32_t text_item_text_size = 2002;

enum TextItemKind : int32_t {
    text_kind_halo = 1,        // dark halo, then the dimmed colour; outline style
    text_kind_large_halo = 2,  // as 1 in the cell style
    text_kind_flicker = 3,     // dark halo, then a random grey (one draw per item and frame)
    text_kind_plain = 4,       // the dimmed colour only; model-space items at z = -1000
};

struct TextItem {
    uint8_t active;
    uint8_t screen_anchored;  // position in viewport fractions (x from the left, y from the top)
    char text[text_item_text_size];  // no terminator needed
    int32_t length;
    int32_t kind;
    float r, g, b;
    float life;   // starts at 1.0; dims the colour by life x 0.5 + 0.5
    float decay;  // taken from life after each draw
    float vx, vy; // added to the position after each draw, times 0.6
    float x, y;
};
static_assert(sizeof(TextItem) == 2048, "TextItem is 2048 bytes");

extern TextItem text_items[text_item_capacity];
extern int32_t text_items_drawn;  // items drawn by the last draw_text_items

// A record in the initial state: inactive, screen-anchored, life 1, kind 0, at rest at 0.
TextItem make_blank_text_item();
// A screen-anchored record ready for add_text_item: the text (cut at text_item_text_size),
// kind, colour, position, decay and horizontal speed; life 1, vertical speed 0.
TextItem make_screen_text_item(const char* text, int32_t kind, float r, float g, float b, float x,
                               float y, float decay, float vx);
// Every slot back to the initial state; text_items_drawn 0.
void init_text_items();
// The level build: every slot inactive.
void deactivate_text_items();
// Copies the record into the first inactive slot and activates it; dropped when all 500 are
// active. Returns the slot, or -1 when dropped.
int32_t add_text_item(const TextItem& item);
// Draws one item by its kind (selects the modelview first).
void draw_text_item(int32_t index);
// Moves and ages one item; frees it when its life is no longer above 0.
void advance_text_item(TextItem* item);
// Lighting off (guarded); model-space items with the depth test, then screen-anchored ones
// without it; each drawn, advanced and counted; lighting back on.
void draw_text_items();
