// The turtle interpreter.
#include "models/turtle/turtle_interpreter.h"

#include <cmath>
#include <cstring>

#include "math/float_convert.h"
#include "math/random_stream.h"
#include "models/shapes/shape_library.h"

namespace {

// The settings of one walk level, passed by reference to nested runs; child_budget is worked out
// once per level from the budget and budget_factor.
struct TurtleRun {
    ModelLibrary* library;
    uint8_t draw_nodes;
    float z;
    int32_t start_step;
    int32_t child_budget;
    float length_scale, angle_scale, colour_scale, budget_factor;
    int32_t depth;
};

// Declared ahead because walk and run_nested call each other.
void run_nested(const TurtleRun& run, Vec2 position, Vec2 direction, int32_t start_step);

// NaN fails the first comparison and becomes 0; everything else is clamped into [0, 1].
float clamp_channel(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// A full store drops the record without a sign, so the count never exceeds the capacity.
void append_segment(ModelLibrary* library, const TurtleSegment& segment) {
    if (library->turtle_segment_count > k_turtle_segment_capacity - 1) return;
    library->turtle_segments[library->turtle_segment_count++] = segment;
}

// A move by L with a line record around it: start, move, end.
void record_line(ModelLibrary* library, TurtleSegment* s, Vec2* position, Vec2 direction, float length, float z,
                 bool stippled) {
    // The position is advanced through the pointer, so the walk goes on from the line's end.
    s->start[0] = position->x;
    s->start[1] = position->y;
    s->start[2] = z;
    position->x += direction.x * length;
    position->y += direction.y * length;
    s->end[0] = position->x;
    s->end[1] = position->y;
    s->end[2] = z;
    if (stippled)
        s->stipple_flag = 1;
    else
        s->line_flag = 1;
    append_segment(library, *s);
}

// A square of side 2 x half around the position, corners in the same order as a RectRecord's
// c0..c3; start[2] keeps the 0 the segment was made with.
void record_node(ModelLibrary* library, TurtleSegment* s, Vec2 position, int32_t list_id, float half) {
    s->start[0] = position.x;
    s->start[1] = position.y;
    s->list_id = list_id;
    const float x0 = position.x - half, x1 = position.x + half;
    const float y0 = position.y - half, y1 = position.y + half;
    const float corners[8] = {x0, y1, x0, y0, x1, y1, x1, y0};
    std::memcpy(s->corners, corners, sizeof corners);
    s->node_flag = 1;
    append_segment(library, *s);
}

// Quarter turns, counterclockwise and clockwise, that keep the vector's length.
Vec2 turned_left(Vec2 d) { return Vec2{-d.y, d.x}; }
Vec2 turned_right(Vec2 d) { return Vec2{d.y, -d.x}; }

// Follows next_step links from start_step, each step costing one unit of budget; the do-while runs
// at least one step, and run_at_depth only calls it with a positive budget.
void walk(const TurtleRun& run, Vec2 position, Vec2 direction, int32_t budget) {
    ModelLibrary* library = run.library;
    int32_t k = run.start_step;
    int32_t taken = 0;
    do {
        // Steps outside the buffer end the walk like -1.
        if (k < 0 || k >= k_turtle_program_capacity) break;
        const TurtleStep& step = library->turtle_program[k];
        const float length = step.length * run.length_scale;
        const float angle = step.angle * run.angle_scale;
        // Made only by the steps that record one: most steps move or turn.
        auto segment = [&] {
            TurtleSegment s{};
            for (int c = 0; c < 3; ++c) s.colour[c] = clamp_channel(step.colour[c] * run.colour_scale);
            return s;
        };
        TurtleSegment s;
        using enum TurtleOp;
        switch (static_cast<TurtleOp>(step.opcode)) {
            case stop:
                // taken becomes budget + 1 after the increment below, so the loop ends.
                taken = budget;
                break;
            case move:
                position.x += direction.x * length;
                position.y += direction.y * length;
                break;
            case back_line:
                // The reversal stays in effect for the following steps, not only for this line.
                direction = Vec2{-direction.x, -direction.y};
                [[fallthrough]];
            case line:
                s = segment();
                record_line(library, &s, &position, direction, length, run.z, false);
                break;
            case back_move:
                direction = Vec2{-direction.x, -direction.y};
                position.x += direction.x * length;
                position.y += direction.y * length;
                break;
            case turn: {
                // A rotation by angle in radians, counterclockwise in the usual axes; the length
                // of direction is kept up to rounding.
                const float c = std::cos(angle), sn = std::sin(angle);
                direction = Vec2{direction.x * c - direction.y * sn, direction.y * c + direction.x * sn};
                break;
            }
            case turn_left:
                direction = turned_left(direction);
                break;
            case turn_right:
                direction = turned_right(direction);
                break;
            case small_node:
                s = segment();
                record_node(library, &s, position, circle_list_r5[0], 5.0f);
                break;
            case circle_node:
                if (run.draw_nodes) {
                    s = segment();
                    record_node(library, &s, position, circle_list[0], 20.0f);
                }
                break;
            case nest:
            case nest_again:
                // The child walk starts at this same step and so meets the nest again; the depth
                // limit, the budget and the call cap end the chain.
                run_nested(run, position, direction, k);
                break;
            case nest_left:
                run_nested(run, position, turned_left(direction), k);
                break;
            case nest_right:
                run_nested(run, position, turned_right(direction), k);
                break;
            case disc_node:
                if (run.draw_nodes) {
                    s = segment();
                    record_node(library, &s, position, disc_list_large[0], 20.0f);
                }
                break;
            case point:
                s = segment();
                s.start[0] = position.x;
                s.start[1] = position.y;
                s.point_flag = 1;
                append_segment(library, s);
                break;
            case restart_left:
                // Restarts from the first step of the current level, not the current step.
                run_nested(run, position, turned_left(direction), run.start_step);
                break;
            case restart_right:
                run_nested(run, position, turned_right(direction), run.start_step);
                break;
            case stipple_line:
                s = segment();
                record_line(library, &s, &position, direction, length, run.z, true);
                break;
            case trim_budget:
                // Lowers this level's budget by 0, 1 or 2, depending on how many calls the counter
                // has seen since it was last reset.
                budget -= library->turtle_call_counter % 3;
                break;
            default:  // no_op, 13, 14, 22 and every other value
                break;
        }
        k = step.next_step;
        ++taken;
    } while (taken < budget);
}

void run_at_depth(ModelLibrary* library, uint8_t draw_nodes, Vec2 position, Vec2 direction, float z,
                  int32_t start_step, int32_t budget, float length_scale, float angle_scale, float colour_scale,
                  float budget_factor, int32_t depth) {
    // At most 501 calls between resets; the test comes before the increment.
    if (library->turtle_call_counter > 500) return;
    ++library->turtle_call_counter;
    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A zero-length or NaN direction is replaced by a random one before normalising.
    if (double(length) < 1e-7 || std::isnan(length)) {
        make_random_vec2(&direction, 1.0f, true);
        length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    }
    const float inverse = 1.0f / length;
    direction.x *= inverse;
    direction.y *= inverse;
    // Worked out before the guard below; e.g. budget 9 and factor 0.5 give 4.5, which
    // truncate_to_int32 turns into the child budget.
    const int32_t child_budget = truncate_to_int32(float(budget) * budget_factor);
    // A refused run still counts against the call cap.
    if (budget <= 0 || depth >= k_turtle_nesting_limit) return;
    const TurtleRun run{library,      draw_nodes,  z,           start_step,   child_budget,
                        length_scale, angle_scale, colour_scale, budget_factor, depth};
    walk(run, position, direction, budget);
}

void run_nested(const TurtleRun& run, Vec2 position, Vec2 direction, int32_t start_step) {
    // The counter is reset before and after the child, so the child and the parent's remaining
    // steps each start from 0.
    run.library->turtle_call_counter = 0;
    // Each scale is squared per level: a length_scale of 0.8 gives 0.64 for children and 0.4096
    // for grandchildren.
    run_at_depth(run.library, run.draw_nodes, position, direction, run.z, start_step, run.child_budget,
                 run.length_scale * run.length_scale, run.angle_scale * run.angle_scale,
                 run.colour_scale * run.colour_scale, run.budget_factor * run.budget_factor, run.depth + 1);
    run.library->turtle_call_counter = 0;
}

}  // namespace

void run_turtle_program(ModelLibrary* library, uint8_t draw_nodes, Vec2 position, Vec2 direction, float z,
                        int32_t start_step, int32_t budget, float length_scale, float angle_scale,
                        float colour_scale, float budget_factor) {
    // The top-level run is at depth 0.
    run_at_depth(library, draw_nodes, position, direction, z, start_step, budget, length_scale, angle_scale,
                 colour_scale, budget_factor, 0);
}
