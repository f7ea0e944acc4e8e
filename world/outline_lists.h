// The display lists of an outline: band (helix) list, shaded and plain top lists, body list
// and the convex wall list of island platforms.
//
// Each list's geometry is first traced into an OutlineDrawing (data, with its draws taken in
// order, no GL) and then emitted into the list being compiled on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "world/outline.h"
#include "world/world_hooks.h"

enum OutlinePrimitive : uint32_t { outline_quads, outline_quad_strip, outline_line_strip };

enum class OutlineDrawCode : uint8_t { begin, end, colour, texcoord, normal, vertex, disc_at };

struct OutlineDrawOp {
    OutlineDrawCode code;
    uint32_t primitive;  // begin only
    float v[3];
};

// Geometry in the order GL receives it.
struct OutlineDrawing {
    std::vector<OutlineDrawOp> ops;
};

// A regular polygon the disc tops scan against: up to 4000 segments.
constexpr int32_t scan_polygon_capacity = 4000;
struct ScanPolygon {
    int32_t segment_count;
    OutlineSegment segments[scan_polygon_capacity];
};

// ---- Tracing (no GL) ------------------------------------------------------------------------

// Strip count of a round outline's disc tops: 2 x int(sqrt(radius)), clamped to 20..80.
int32_t count_disc_strips(float radius);
// Strip counts of a free shape's plain and shaded top lists.
void count_top_strips(float radius, int32_t* plain, int32_t* shaded);
// The outline's own regular polygon (its sides, centre and radius), sides segments.
void make_scan_polygon(const Outline& outline, ScanPolygon* polygon);

// A top of crossing strips scanned against the outline's segments; shaded: a grey per vertex.
void trace_outline_strips(const Outline& outline, int32_t n, Vec2 centre, float radius, bool shaded,
                          OutlineDrawing* out);
// The same scanned against a polygon; jitter: three draws per vertex.
void trace_outline_disc(int32_t n, Vec2 centre, float radius, const ScanPolygon& polygon, bool jitter,
                        OutlineDrawing* out);
// The helix band round the outline, three colour draws.
void trace_outline_helix(const Outline& outline, bool strip_off, OutlineDrawing* out);
// Replaces the outline's centre and radius by its convex hull's and traces the unit-radius wall,
// leaving the first long edge open unless no_opening. False (and nothing done) without segments.
// Exit 66622 when the hull walk finds no candidate.
bool trace_outline_wall(Outline* outline, bool no_opening, OutlineDrawing* out);

// ---- Lists (main thread, GL current, deferred drawing off) ---------------------------------------

// Body lists are drawn by the object renderers through world_hooks.draw_platform_body.

// Sends traced geometry to GL.
void emit_outline_drawing(const OutlineDrawing& drawing);

void draw_outline_helix(const Outline& outline, bool strip_off);
void draw_outline_strips(const Outline& outline, int32_t n, Vec2 centre, float radius, bool shaded);
void draw_outline_disc(int32_t n, Vec2 centre, float radius, const ScanPolygon& polygon, bool jitter);

// Band list (band flag), top lists (round, or top_rim / ray_top), then the body list. Exit 9499
// when a list is already being compiled.
void build_outline_lists(Outline* outline, bool tint, const float colour[3], bool tall_sides, bool centre_object,
                         bool band, bool second_list, bool edge_lines);
void build_outline_wall_list(Outline* outline, bool no_opening);
