// The bent-curve table and curve chains.
#include "models/progress_codes.h"
#include "models/shapes/curve_table.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "math/float_convert.h"
#include "models/shapes/shape_library.h"

namespace {

// The fixed end points of pieces 0..13, before normalising.
constexpr float k_fixed_ends[14][3] = {
    {1, 0, 0},  {-1, 0, 0},  {0, 1, 0},  {0, -1, 0},  {0, 0, 1},  {0, 0, -1},  {1, 1, 0},
    {-1, -1, 0}, {0, 1, 1},  {0, -1, -1}, {1, 0, 1},  {-1, 0, -1}, {1, 1, 1},  {-1, -1, -1},
};

// Multiplies component by component. This is how a chain's piece end points take the per-axis
// scale, so that the scaled pieces still meet end to start.
Vec3 scaled(Vec3 a, Vec3 s) { return Vec3{a.x * s.x, a.y * s.y, a.z * s.z}; }

void emit_vertex(Vec3 p) { glVertex3f(p.x, p.y, p.z); }

// Pieces 14..47: a random bend of length 0.5..1.0 (7 draws).
Vec3 draw_random_end() {
    Vec2 xy;
    // Gives the end point's x and y. The z below gets a separate magnitude draw and a sign draw,
    // so every piece from 14 to 47 takes its draws in one fixed order.
    make_random_vec2(&xy, 1.0f, true);
    float z = take_random_unit();
    if (take_random_sign_flip()) z = -z;
    Vec3 v{xy.x, xy.y, z};
    const float length = length3(v);
    // Guards against a near-zero draw. Dividing by that length would blow up, so the direction
    // falls back to +x instead.
    if (length >= 1e-5f) {
        const float inverse = 1.0f / length;
        v = Vec3{v.x * inverse, v.y * inverse, v.z * inverse};
    } else {
        v = Vec3{1.0f, 0.0f, 0.0f};
    }
    // Scales the unit direction to a length of 0.5 to 1.0. For example, a draw of 0.4 gives f =
    // 0.4 × 0.5 + 0.5 = 0.7.
    const float f = take_random_unit() * 0.5f + 0.5f;
    return Vec3{f * v.x, f * v.y, f * v.z};
}

// The farthest point of a unit-scale chain from its start: every point a level's strip may
// take (its ends and the curve at each arc parameter), the pieces placed end to end.
float chain_reach(const ModelLibrary* library, const CurveChainPose& pose) {
    // Reach is the largest distance from the chain's start. Offset is the running sum of the
    // unscaled piece end points, so each piece is measured where draw_curve_chain would place it
    // at scale 1.
    float reach = 0.0f;
    Vec3 offset{};
    const auto take = [&](Vec3 p) {
        const float x = offset.x + p.x, y = offset.y + p.y, z = offset.z + p.z;
        reach = std::max(reach, std::sqrt(x * x + y * y + z * z));
    };
    for (const auto& triple : pose.triples) {
        const CurveSlot& slot = library->curve_slots[curve_slot_index(triple[0], triple[1], triple[2])];
        take(slot.start_point);
        for (const float t : slot.arc_params_3d) take(eval_hermite_point(slot, t));
        take(slot.end_point);
        offset = Vec3{offset.x + slot.end_point.x, offset.y + slot.end_point.y, offset.z + slot.end_point.z};
    }
    return reach;
}

void build_chain_family(ModelLibrary* library, int32_t (*lists)[4], int32_t variants,
                        void (*make_pose)(CurveChainPose*), float* reaches = nullptr) {
    for (int32_t level = 0; level < 4; ++level) {
        for (int32_t variant = 0; variant < variants; ++variant) {
            open_shape_list(&lists[variant][level]);
            CurveChainPose pose{};
            make_pose(&pose);
            draw_curve_chain(library, pose, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}, level);
            close_shape_list();
            // Both loops call make_pose, so each (level, variant) list draws its own fresh pose.
            // The reach of a variant is reset at level 0 and then keeps the largest value over
            // levels 0..3.
            if (reaches) reaches[variant] = std::max(level == 0 ? 0.0f : reaches[variant], chain_reach(library, pose));
        }
    }
}

}  // namespace

Vec3 curve_direction(int32_t d) {
    // For example, d = 2 gives the angle 1.57075, which is a direction of about (0, 1, 0) in the
    // xy plane.
    const float a = float(d) * curve_direction_step;
    return Vec3{std::cos(a), std::sin(a), 0.0f};
}

Vec3 eval_hermite_point(const CurveSlot& slot, float t) {
    // Cubic Hermite basis. At t = 0 only h00 is 1, so the result is the start point. At t = 1 only
    // h01 is 1, so the result is the end point. The two tangents shape the points in between.
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = -2.0f * t3 + 3.0f * t2;
    const float h11 = t3 - t2;
    const Vec3& p0 = slot.start_point;
    const Vec3& t0 = slot.start_tangent;
    const Vec3& p1 = slot.end_point;
    const Vec3& t1 = slot.end_tangent;
    return Vec3{h00 * p0.x + h10 * t0.x + h01 * p1.x + h11 * t1.x,
                h00 * p0.y + h10 * t0.y + h01 * p1.y + h11 * t1.y,
                h00 * p0.z + h10 * t0.z + h01 * p1.z + h11 * t1.z};
}

int32_t measure_curve_slot(CurveSlot* slot, Vec3 p0, Vec3 p1, Vec3 t0, Vec3 t1) {
    slot->start_point = p0;
    slot->end_point = p1;
    slot->start_tangent = t0;
    slot->end_tangent = t1;
    // The running sums at each step of the 2000-step polyline; the table pass reads them.
    float sums_2d[k_curve_measure_steps], sums_3d[k_curve_measure_steps], params[k_curve_measure_steps];
    float sum_2d = 0.0f, sum_3d = 0.0f;
    // Sampling starts one step in, at u = 0.0005. After 2000 steps u reaches about 1.0, so the
    // polyline runs from p0 to the curve's end.
    float u = k_curve_measure_step;
    Vec3 previous = p0;
    for (int32_t i = 0; i < k_curve_measure_steps; ++i) {
        const Vec3 p = eval_hermite_point(*slot, u);
        const float dx = p.x - previous.x, dy = p.y - previous.y, dz = p.z - previous.z;
        sum_2d += std::sqrt(dx * dx + dy * dy);
        sum_3d += std::sqrt(dx * dx + dy * dy + dz * dz);
        sums_2d[i] = sum_2d;
        sums_3d[i] = sum_3d;
        params[i] = u;
        previous = p;
        u += k_curve_measure_step;
    }
    slot->length_2d = sum_2d;
    slot->length_3d = sum_3d;
    // Each table step is 1/250 of the measured length. A slot of length 2.0 gets an entry each
    // time the running sum passes another 0.008.
    const float s2 = slot->length_2d * 0.004f;
    const float s3 = slot->length_3d * 0.004f;
    slot->arc_params_2d[0] = 0.0f;
    slot->arc_params_3d[0] = 0.0f;
    int32_t count_2d = 1, count_3d = 1;
    float threshold_2d = s2, threshold_3d = s3;
    for (int32_t i = 0; i < k_curve_measure_steps; ++i) {
        // Entry 0 is already parameter 0, so at most 249 more can be added. Each sample adds at
        // most one entry, because the threshold rises by only one step per hit.
        if (sums_2d[i] >= threshold_2d && count_2d < 250) {
            slot->arc_params_2d[count_2d++] = params[i];
            threshold_2d += s2;
        }
        if (sums_3d[i] >= threshold_3d && count_3d < 250) {
            slot->arc_params_3d[count_3d++] = params[i];
            threshold_3d += s3;
        }
    }
    // Only the 3D count is returned. The 2D table is filled here, but its count is not kept.
    return count_3d;
}

void compile_curve_slot_lists(CurveSlot* slot, int32_t entries_3d) {
    open_shape_list(&slot->list_ids[0]);
    glBegin(GL_LINE_STRIP);
    emit_vertex(slot->start_point);
    for (int32_t e = 1; e < entries_3d; ++e) emit_vertex(eval_hermite_point(*slot, slot->arc_params_3d[e]));
    emit_vertex(slot->end_point);
    glEnd();
    close_shape_list();
    // Lists 1..3 take every second, third or fourth table entry, starting at entry 0. For example,
    // stride 2 emits entries 0, 2, ..., 248 between the two end points.
    for (int32_t stride = 2; stride <= 4; ++stride) {
        open_shape_list(&slot->list_ids[stride - 1]);
        glBegin(GL_LINE_STRIP);
        emit_vertex(slot->start_point);
        for (int32_t e = 0; e < 250; e += stride) emit_vertex(eval_hermite_point(*slot, slot->arc_params_3d[e]));
        emit_vertex(slot->end_point);
        glEnd();
        close_shape_list();
    }
}

void build_curve_lists(CurveSlot* slot, Vec3 p0, Vec3 p1, Vec3 t0, Vec3 t1) {
    slot->start_point = p0;
    slot->end_point = p1;
    slot->start_tangent = t0;
    slot->end_tangent = t1;
    show_model_progress(progress_curve_table);
    compile_curve_slot_lists(slot, measure_curve_slot(slot, p0, p1, t0, t1));
}

void prepare_curve_table(ModelLibrary* library, int32_t* entries_3d) {
    // All end points are drawn serially in slot order before the parallel pass. This keeps the
    // random stream's order fixed whatever the thread count.
    std::vector<Vec3> ends(k_curve_slot_count);
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t k = 0; k < 48; ++k) {
                Vec3 end;
                if (k < 14) {
                    end = Vec3{k_fixed_ends[k][0], k_fixed_ends[k][1], k_fixed_ends[k][2]};
                    normalize_vec3(&end);
                } else {
                    end = draw_random_end();
                }
                ends[curve_slot_index(i, j, k)] = end;
            }
        }
    }
#pragma omp parallel for schedule(static)
    // Each iteration writes only its own slot and makes no draws or GL calls, so the slots can be
    // measured in parallel.
    for (int32_t s = 0; s < k_curve_slot_count; ++s) {
        // This decodes curve_slot_index. For example, s = 500 gives start direction 500 / 384 = 1,
        // end direction (500 / 48) % 8 = 2, and piece 20.
        const int32_t i = s / (8 * 48), j = (s / 48) % 8;
        entries_3d[s] = measure_curve_slot(&library->curve_slots[s], Vec3{}, ends[s], curve_direction(i),
                                           curve_direction(j));
    }
}

void build_curve_table(ModelLibrary* library) {
    std::vector<int32_t> entries_3d(k_curve_slot_count);
    prepare_curve_table(library, entries_3d.data());
    // The lists are compiled on this thread in slot order, after the parallel measuring has
    // finished.
    for (int32_t s = 0; s < k_curve_slot_count; ++s) {
        show_model_progress(progress_curve_table);
        compile_curve_slot_lists(&library->curve_slots[s], entries_3d[s]);
    }
}

void draw_curve_chain(const ModelLibrary* library, const CurveChainPose& pose, Vec3 start, Vec3 scale,
                      int32_t level) {
    push_matrix();
    translate_matrix_vec3(start);
    Vec3 offset{};
    for (const auto& triple : pose.triples) {
        const CurveSlot& slot = library->curve_slots[curve_slot_index(triple[0], triple[1], triple[2])];
        push_matrix();
        translate_matrix_vec3(offset);
        // The matrix translates and then scales, so each piece, which is built from the origin, is
        // scaled about its own start. The offset is advanced by scaled end points, so the next
        // piece begins where this one ends.
        scale_matrix_vec3(scale);
        call_display_list(slot.list_ids[level]);
        pop_matrix();
        const Vec3 step = scaled(slot.end_point, scale);
        offset = Vec3{offset.x + step.x, offset.y + step.y, offset.z + step.z};
    }
    pop_matrix();
}

void build_curve_chain_lists_a(ModelLibrary* library) {
    build_chain_family(library, library->curve_chain_lists_a, 20, make_curve_pose14, library->curve_chain_reach_a);
}

void build_curve_chain_lists_b(ModelLibrary* library) {
    build_chain_family(library, library->curve_chain_lists_b, 48, make_curve_pose48);
}

Vec3 eval_curve_chain_point(const ModelLibrary* library, Vec3* out, const CurveChainPose& pose, float t,
                            Vec3 scale, Vec3 start) {
    *out = start;
    // Truncation picks the number of whole pieces and f is the part left over. For example, t =
    // 2.25 adds the ends of pieces 0 and 1, then piece 2 at parameter 0.25.
    int32_t n = truncate_to_int32(t);
    const float f = t - float(n);
    // The clamp keeps the whole-piece loop within the pose's four pieces. For t = -1.5, n becomes
    // 0 and f is -0.5, so the result is just start.
    if (n < 0) n = 0;
    if (n > 4) n = 4;
    for (int32_t k = 0; k < n; ++k) {
        const auto& triple = pose.triples[k];
        const Vec3 step =
            scaled(library->curve_slots[curve_slot_index(triple[0], triple[1], triple[2])].end_point, scale);
        *out = Vec3{out->x + step.x, out->y + step.y, out->z + step.z};
    }
    // A zero or negative fraction adds nothing. From n = 4 on, every piece has already been
    // summed, so a t of 5.5 gives only the sum of the four ends.
    if (f > 1e-7f && n < 4) {
        const auto& triple = pose.triples[n];
        const Vec3 p =
            scaled(eval_hermite_point(library->curve_slots[curve_slot_index(triple[0], triple[1], triple[2])], f),
                   scale);
        *out = Vec3{out->x + p.x, out->y + p.y, out->z + p.z};
    }
    return *out;
}
