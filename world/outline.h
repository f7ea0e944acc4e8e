// Outlines: the flat 2D shapes of hubs and platforms, their segments, and the geometric tests
// the maze and the platform placement use. Data only; the display lists are outline_lists.h.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

// One straight piece of a boundary, used by outlines, walls, hub spokes and bridge lines.
struct OutlineSegment {
    Vec2 start;
    Vec2 end;
    Vec2 direction;  // end - start, not normalised
    uint8_t live = 1;
};

constexpr int32_t outline_segment_capacity = 200;

// Slots of Outline::list_ids.
enum OutlineListSlot : int32_t {
    outline_body_list = 0,
    outline_second_body_list = 1,
    outline_shaded_top_list = 2,
    outline_plain_top_list = 3,
    outline_fan_list = 4,  // a hub's spoke fan; no build compiles one, so it stays 0
    outline_band_list = 5,
    outline_wall_list = 6,
};

struct Outline {
    int32_t segment_count;
    int32_t sides;
    uint8_t round;
    float radius;
    Vec2 centre;
    int32_t list_ids[7];  // 0 = none
    int32_t seed;
    int32_t owner_zone;
    OutlineSegment segments[outline_segment_capacity];
    int32_t id;
    uint8_t has_opening;
    float opening[4];  // start x, y, end x, y
    // Drawing options, read by the hub and platform drawers.
    uint8_t lift_ring;
    uint8_t show_top;
    uint8_t hub_decor;
    uint8_t hub_rim_decor;
    float feature_colour[3];
    int32_t feature_value;
    int32_t feature_style;
    uint8_t top_rim;
    uint8_t ray_top;
    uint8_t helix_line;
    uint8_t helix_band;
    uint8_t spoke_fan;
    float helix_top;
    float helix_pitch;
    float top_height;
    uint8_t charge_style;
    uint8_t blocked;
    uint8_t bent;
    int32_t block_kind;
    uint8_t hub_marker;
    // Written by the hub feature drawer: one per marker pass, turns the code panel and fan.
    int32_t draw_counter = 0;
};

// The one id counter of outlines, bridges and items: 8 at start, pre-incremented, never reset.
extern int32_t object_id_counter;
inline int32_t take_object_id() { return ++object_id_counter; }

// Every field to its initial value; one draw for the seed.
Outline* init_outline(Outline* outline);

// Regular polygon of n sides (clamped 0..100) round centre, first corner straight up (+y).
void make_polygon_outline(Outline* outline, Vec2 centre, int32_t sides, float radius, int32_t owner_zone);
// Rectangle round segment pq, half-width w, reaching one unit beyond p and q.
void make_rect_outline(Outline* outline, Vec2 p, Vec2 q, float half_width, int32_t owner_zone);

bool test_point_near_outline(const Outline& outline, Vec2 point, float clearance);
bool test_outlines_intersect(const Outline& a, const Outline& b);
// The quad's boundary runs c0 -> c2 -> c3 -> c1 -> c0.
bool test_outline_crosses_quad(const Outline& outline, const Vec2 corners[4]);

// Joins segments that share an end point and are not at right angles.
void merge_joined_segments(Outline* outline);

// Cuts the corridor between lines a and b out of a hub outline round centre, and moves the
// start of each line (turned to start nearer the centre) onto the rim.
void clip_outline_segments(Outline* outline, OutlineSegment* line_a, OutlineSegment* line_b,
                           float half_width, Vec2 centre);

// Small helpers shared by the maze code.
inline Vec2 sub_vec2(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }
inline Vec2 add_vec2(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
inline Vec2 scale_vec2(Vec2 a, float k) { return Vec2{a.x * k, a.y * k}; }
float measure_length2(Vec2 v);
inline float measure_distance2(Vec2 a, Vec2 b) { return measure_length2(sub_vec2(a, b)); }
inline void refresh_segment_direction(OutlineSegment* s) { s->direction = sub_vec2(s->end, s->start); }
