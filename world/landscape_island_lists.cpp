// The island decoration lists: each island's kind (textured, decorated or plain) and, per level
// of detail, one list over its cells and one over its shore. The per-cell hashes are worked out
// once for all islands in parallel; the lists are compiled in order on the main thread.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl/quad_list.h"
#include "math/float_convert.h"
#include "math/rect.h"
#include "models/progress_codes.h"
#include "world/landscape_decor.h"
#include "world/zone.h"

using namespace landscape_decor;

namespace {

// One decorated cell of an island: its cell indices, the hashes the textured and decorated
// emitters read, and whether it lies on the shore.
struct IslandCell {
    int32_t i, j;
    // Filled in by hash_cell only for textured or decorated islands; on plain islands they stay 0,
    // and the plain and shore emitters never read them.
    int32_t o, h2, h3;
    bool shore;
};

// Maps cell indices to landscape coordinates: x starts at corner c0, y at corner c3, and each step
// is one 1024th of the rect's width or height.
struct Frame {
    float x0, y3, cw, ch;
    float x(int32_t i) const { return x0 + static_cast<float>(i) * cw; }
    float y(int32_t j) const { return y3 + static_cast<float>(j) * ch; }
};

Frame landscape_frame(const Landscape& l) {
    const RectRecord& r = l.rect;
    return Frame{r.c0.x, r.c3.y, rect_width(r) / 1024.0f, rect_height(r) / 1024.0f};
}

// H1, H2, H3 and O of a cell.
void hash_cell(IslandCell* c) {
    // Both angles run over one turn across the 1024 cells, and tail is shared by h1 and h2. At
    // cell (0,0) the angles are 0 and cos(6.283f) rounds to 1 in float, so h1 is 11 and h2 is
    // 7cos(1) + 11, about 14.78.
    const float ai = (static_cast<float>(c->i) / 1024.0f) * 6.283f, aj = (static_cast<float>(c->j) / 1024.0f) * 6.283f;
    const float ua = aj + ai, wa = (6.283f - ai) - (6.283f - aj);
    const double tail = static_cast<double>(std::cos(6.283f - aj) * 11.0f);
    const int32_t h1 = truncate_to_int32(std::fabs(static_cast<double>(std::sin(ua) * std::cos(wa)) * 13.0 +
                                                   static_cast<double>(std::sin(ai) * 7.0f) + tail));
    const int32_t h2 = truncate_to_int32(std::fabs(static_cast<double>(std::cos(ua) * std::sin(wa)) * 13.0 +
                                                   std::cos(1.0 - static_cast<double>(ai)) * 7.0 + tail));
    // All three hashes are non-negative, since h1 and h2 come from fabs, so every remainder below
    // lies in range. With h1 = 11 and h2 = 14, h3 = 154 % 17 + 55 % 11 = 1.
    const int32_t h3 = (h2 * 11) % 17 + (h1 * 5) % 11;
    // Only hashes that are multiples of 5 add to o, so at (0,0), where 11, 14 and 1 all fail, o is
    // 0.
    int32_t sum = 0;
    for (int32_t h : {h1, h2, h3})
        if (h % 5 == 0) sum += h % library_group_objects;
    c->o = sum % library_group_objects;
    c->h2 = h2;
    c->h3 = h3;
}

// Whether either list of the island's kind draws anything for the cell (the emitters below
// pass over the others without a GL call or a draw).
bool cell_decorated(const LandscapeIsland& is, int32_t i, int32_t j, bool shore) {
    // Shore cells are kept for every kind because the shore list is built from the same gathered
    // cells.
    if (shore) return true;
    if (is.textured) return i % 2 == 0 && j % 2 == 0;
    if (is.decorated) return i % 4 == 0 && j % 4 == 0;
    // The diagonal is excluded before the hash; there e would be 0 for every cell. This test is
    // the same one emit_plain_cell repeats before drawing.
    if (i == j) return false;
    const int32_t e = (j / (i + 1)) - (i / (j + 1)) - j * j + i * i;
    return unit_from_draw(st(e)) < 0.006f;
}

// The island's cells that its lists decorate, in scan order.
std::vector<IslandCell> gather_island_cells(const Landscape& l, int32_t k) {
    const LandscapeIsland& is = l.islands[k];
    std::vector<IslandCell> cells;
    // Scans the island's bounding box inclusively, rows i outer and columns j inner, so the lists
    // draw in that order.
    for (int32_t i = is.min_cell[0]; i <= is.max_cell[0]; ++i)
        for (int32_t j = is.min_cell[1]; j <= is.max_cell[1]; ++j) {
            const int32_t c = landscape_index(i, j);
            // The box can overlap other islands, so only cells labelled with this island's id are
            // kept.
            if (l.island_ids[c] != k) continue;
            IslandCell cell{i, j, 0, 0, 0, (l.cells[c].flags & cell_shore) != 0};
            if (!cell_decorated(is, i, j, cell.shore)) continue;
            // Reads the landscape without writing it, so build_island_lists can gather all islands
            // at once, each into its own vector.
            if (is.textured || is.decorated) hash_cell(&cell);
            cells.push_back(cell);
        }
    return cells;
}

void emit_textured_cell(const Landscape& l, const Frame& f, int32_t k, int32_t p, const IslandCell& c) {
    // Shore and inner cells share this grey draw. Shore cells stand an object up at grey 0.4u +
    // 0.3; inner cells lie flat at 0.5u + 0.5, with the variant shifted by the cell's o.
    const float u = unit(static_cast<int64_t>(k) + table_at(c.i, c.j));
    push_matrix();
    translate_matrix(f.x(c.i), f.y(c.j), l.heights[landscape_index(c.i, c.j)]);
    if (c.shore) {
        set_gl_grey(in_double(static_cast<double>(u) * 0.4 + 0.3));
        stand_up();
        object(p, 3, k, 2.0f * f.cw, 0.5f * f.ch);
    } else {
        set_gl_grey(u * 0.5f + 0.5f);
        object(p, 3, static_cast<int64_t>(k) + c.o, 2.0f * f.cw, 2.0f * f.ch);
    }
    pop_matrix();
}

void emit_decorated_cell(const Landscape& l, const Frame& f, int32_t k, int32_t p, const IslandCell& c) {
    // sz is the island's decoration_size from choose_kind (200 + 200·unit), so the z scales below
    // shrink as it grows.
    const int32_t i = c.i, j = c.j, o = c.o;
    const float x = f.x(i), y = f.y(j), z = l.heights[landscape_index(i, j)];
    const float sz = l.islands[k].decoration_size;
    // Shore cells are always kind 1 and take the first kind-1 branch. Inner cells with st(o) % 5
    // of 1 take the second, and values other than 0, 1 and 2 take the last.
    const int32_t kind = c.shore ? 1 : st(o) % 5;
    const float g = unit(static_cast<int64_t>(k) + table_at(i, j));
    const float w333 = in_double(3.33 * f.cw), h333 = in_double(3.33 * f.ch);
    const int64_t ijk = static_cast<int64_t>(o) + j + i + k;
    // About 15 in 100 cells get a lattice walk, and a further draw lifts some of them to z 1.2
    // with double the height scale.
    if (static_cast<double>(unit(ijk)) < 0.15) {
        push_matrix();
        if (static_cast<double>(unit(ijk + 808)) < 0.15) {
            translate_matrix(x, y, 1.2f);
            scale_matrix(w333, h333, 40.0f / sz);
        } else {
            translate_matrix(x, y, 0.8f);
            scale_matrix(w333, h333, 20.0f / sz);
        }
        set_gl_grey(g * 0.5f);
        // The LOD index p + 2 is clamped into rows 2 to 7, and the last index picks one of 20
        // walks by o + i + j.
        call(model_library.lattice_walk_lists[std::clamp(p + 2, 2, 7)][o % 3][(o + i + j) % 20]);
        pop_matrix();
    }
    const auto black_quad = [&](float s) {
        push_matrix();
        translate_matrix(x, y, 1.0f);
        scale_matrix(s * f.cw, s * f.ch, 1.0f);
        set_gl_color(0.0f, 0.0f, 0.0f);
        call(unit_quad_list_b[0]);
        pop_matrix();
    };
    // random_line_lists holds blocks of ten, one per clamped LOD, and set picks within a block:
    // for p = 0 the index is 10·2 + set, 20 to 29.
    const int32_t set = (i + j) % 10;
    if (kind == 0) {
        const float zz = in_double(static_cast<double>(unit(ijk)) * 0.008 + 1.0);
        push_matrix();
        translate_matrix(x, y, zz);
        scale_matrix(4.0f * f.cw, 4.0f * f.ch, 1.0f);
        set_gl_color(0.0f, 0.0f, 0.0f);
        call(unit_quad_list_b[0]);
        pop_matrix();
        push_matrix();
        translate_matrix(x, y, zz);
        scale_matrix(4.0f * f.cw, 4.0f * f.ch, 20.0f / sz);
        set_gl_grey(g * 0.5f);
        call(random_line_lists[10 * std::clamp(p + 2, 0, 7) + set]);
        pop_matrix();
    } else if (kind == 1 && c.shore) {
        black_quad(1.0f);
        if (st(i + j) % 3 == 0) {
            push_matrix();
            translate_matrix(x, y, 1.0f);
            scale_matrix(5.0f * f.cw, 5.0f * f.ch, 1.0f);
            set_gl_grey(g * 0.5f);
            call(textured_bar_lists[(i + j) % 10]);
            pop_matrix();
        } else if (st(i + j + 808) % 3 == 0) {
            // Every compile_grey_enable(1) here is paired with a 0 after its pop_matrix, so
            // greying covers only that one draw.
            compile_grey_enable(1);
            push_matrix();
            translate_matrix(x, y, 0.5f);
            set_gl_grey((i + j) % 2 == 0 ? in_double(static_cast<double>(g) * 0.3) : g);
            stand_up();
            object(p, 3, static_cast<int64_t>(k) + j + i, g * 15.0f + 15.0f, 1.0f);
            pop_matrix();
            compile_grey_enable(0);
        }
        if (st(j + i + 808) % 2 == 0) {
            compile_grey_enable(1);
            const float s1 = unit(static_cast<int64_t>(k) + table_at(i, j));
            const float s2 = unit(static_cast<int64_t>(k) + table_at(i, j + 808));
            const float s3 = unit(static_cast<int64_t>(k) + table_at(i, j + 909));
            push_matrix();
            translate_matrix(x, y, 1.0f);
            scale_matrix(in_double(3.33 * f.cw * s1), in_double(3.33 * f.ch * s2), in_double(-30.0 * s3 / sz));
            set_gl_grey(s1 * 0.5f);
            call(random_line_lists[10 * std::clamp(p + 3, 0, 7) + set]);
            pop_matrix();
            compile_grey_enable(0);
        }
        // A tube at the cell's own height on about one shore cell in 24, black or light grey by a
        // second draw.
        if (st(static_cast<int64_t>(o) + j + i + 808) % 24 == 0) {
            compile_grey_enable(1);
            push_matrix();
            translate_matrix(x, y, z);
            scale_matrix(2.0f, 2.5f, 1.01f);
            if (st(j + i + 909) % 2 == 0)
                set_gl_color(0.0f, 0.0f, 0.0f);
            else
                set_gl_grey(0.8f);
            call(tube_list[0]);
            pop_matrix();
            compile_grey_enable(0);
        }
    } else if (kind == 1) {
        // Greying for this kind comes from the hashes h2 and h3, which hash_cell stores only for
        // this use.
        const bool greyed = c.h2 % 5 == 3 || c.h3 % 5 == 2;
        if (greyed) compile_grey_enable(1);
        black_quad(4.0f);
        push_matrix();
        translate_matrix(x, y, 3.0f / sz + 1.0f);
        set_gl_grey(g * 0.5f + 0.5f);
        object(p, unit(static_cast<int64_t>(o) + k) < 0.5f ? 3 : 5, static_cast<int64_t>(c.h3) + o + k, 4.0f * f.cw,
               4.0f * f.ch);
        pop_matrix();
        if (greyed) compile_grey_enable(0);
    } else if (kind == 2) {
        black_quad(4.0f);
        push_matrix();
        translate_matrix(x, y, 3.0f / sz + 1.0f);
        set_gl_grey(g * 0.5f + 0.5f);
        object(p, o % 2, static_cast<int64_t>(k) + o, 4.0f * f.cw, 4.0f * f.ch);
        pop_matrix();
    } else {
        // Kinds 3 and 4 draw a popped object and a plain one at the same spot, greyed when o is
        // even.
        const bool greyed = o % 2 == 0;
        if (greyed) compile_grey_enable(1);
        push_matrix();
        translate_matrix(x, y, 1.0f);
        set_gl_grey(g * 0.5f + 0.5f);
        object_pop(p, (k + o) % 5, static_cast<int64_t>(k) + o, 4.0f * f.cw, 4.0f * f.ch);
        object(p, 3, ijk, 4.0f * f.cw, 4.0f * f.ch);
        pop_matrix();
        if (greyed) compile_grey_enable(0);
    }
}

// Two textured squares of side 40 round (x, y), turned by g x 6.283 and g x 1.57075.
void emit_turned_squares(float x, float y, float g, const int32_t textures[2], const Vec3 colours[2]) {
    // The second square sits above the first (z 0.5 against 0.3). Both are placed by absolute z,
    // not the cell height, because emit_quad gets world positions built here.
    const float turns[2] = {g * 6.283f, g * 1.57075f};
    const float heights[2] = {0.3f, 0.5f};
    for (int n = 0; n < 2; ++n) {
        RectRecord r;
        make_square_around(&r, Vec2{}, 20.0f);
        rotate_rect(&r, turns[n]);
        const auto at = [&](Vec2 c) { return Vec3{c.x + x, c.y + y, heights[n]}; };
        // Corners go out as c0, c1, c3, c2.
        emit_quad(static_cast<uint32_t>(model_library.small_texture_ids[textures[n]]), at(r.c0), at(r.c1), at(r.c3),
                  at(r.c2), colours[n], 1.0f);
    }
}

// Colour choices for even-numbered islands' squares, picked by big_e % 6.
const Vec3 primary_colours[6] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};

void emit_plain_cell(const Landscape& l, const Frame& f, int32_t k, int32_t p, const IslandCell& c) {
    const int32_t i = c.i, j = c.j;
    if (i == j) return;
    const int32_t e = (j / (i + 1)) - (i / (j + 1)) - j * j + i * i;
    const int32_t big_e = st(e);
    // The same hash and threshold as cell_decorated, so big_e is the value that admitted the cell.
    // Every draw below is seeded from it.
    if (!(unit_from_draw(big_e) < 0.006f)) return;
    const float x = f.x(i), y = f.y(j), z = l.heights[landscape_index(i, j)];
    const float g = in_double(static_cast<double>(unit(static_cast<int64_t>(k) + big_e)) * 0.4 + 0.3);
    const double ue = static_cast<double>(unit_from_draw(big_e));
    push_matrix();
    translate_matrix(x, y, z);
    // Even and odd island numbers decorate differently: trails or branching lists, object class 6
    // at LOD p + 2 or two class-3 objects, and primary or grey square colours.
    const bool even = k % 2 == 0;
    if (ue < (even ? 0.08 : 0.06)) {
        push_matrix();
        take_random_int();  // its value only ever gives white
        set_gl_color(1.0f, 1.0f, 1.0f);
        if (even) {
            scale_matrix(250.0f, 250.0f, 1.0f);
            draw_object_trail(&model_library, i, j);
        } else {
            scale_matrix(50.0f, 50.0f, 10.0f);
            call(model_library.branching_list_ids[1][(k + big_e) % 2][big_e % 30]);
        }
        pop_matrix();
    }
    set_gl_grey(g);
    // The object turns by 720·g degrees about z, then 90 degrees about x to stand it up.
    rotate_matrix(720.0f * g, 0.0f, 0.0f, 1.0f);
    rotate_matrix(90.0f, 1.0f, 0.0f, 0.0f);
    if (even) {
        object(p + 2, 6, static_cast<int64_t>(k) + big_e, 2.0f * f.cw, 0.5f * f.ch);
    } else {
        object(p, 3, static_cast<int64_t>(k) + big_e, 2.0f * f.cw, 0.5f * f.ch);
        object(p, 3, static_cast<int64_t>(k) + 3 * static_cast<int64_t>(big_e), 2.0f * f.cw, 0.5f * f.ch);
    }
    pop_matrix();
    // Texture ids come in pairs from base. The second square's pair is offset by 303 in the draw.
    const int32_t base = even ? dense_interference_slot : interference_slot;
    const int32_t textures[2] = {base + 2 * (big_e % interference_pairs),
                                base + 2 * ((big_e + 303) % interference_pairs)};
    const float ev = unit_from_draw(big_e);
    // Odd islands get two greys from the same draw: for ev = 0.005 they are 0.205 and 0.1035.
    const Vec3 colours[2] = {
        even ? primary_colours[big_e % 6] : Vec3{std::min(1.0f, ev + 0.2f), std::min(1.0f, ev + 0.2f), std::min(1.0f, ev + 0.2f)},
        even ? primary_colours[big_e % 6]
             : Vec3{std::min(1.0f, ev * 0.7f + 0.1f), std::min(1.0f, ev * 0.7f + 0.1f), std::min(1.0f, ev * 0.7f + 0.1f)}};
    // Called after pop_matrix, since the squares take world coordinates.
    emit_turned_squares(x, y, g, textures, colours);
}

void emit_shore_piece(const Landscape& l, const Frame& f, int32_t k, int32_t p, const IslandCell& c) {
    const int32_t i = c.i, j = c.j;
    // Only shore cells with both indices even get a piece, a quarter of the shore at most.
    if (!c.shore || i % 2 != 0 || j % 2 != 0) return;
    // s is non-negative for non-negative indices, so every remainder below is too. For cell (2,
    // 4), s = 4 + 16 % 3 + 4 % 5 + 2 = 11.
    const int32_t s = j + (j * j) % (i + 1) + (i * i) % (j + 1) + i;
    // Each piece is pushed up to 2 units off the cell corner by two seeded draws, and it sits at z
    // 0.
    const Vec3 at{f.x(i) + 2.0f * seeded_unit_value(&model_library, static_cast<uint32_t>(s), 1),
                  f.y(j) + 2.0f * seeded_unit_value(&model_library, static_cast<uint32_t>(s + 808), 1), 0.0f};
    if (l.islands[k].textured) {
        push_matrix();
        translate_matrix_vec3(at);
        stand_up();
        object(p, 3, static_cast<int64_t>(k) + s, 2.0f * f.cw, 1.0f);
        pop_matrix();
        return;
    }
    // a and b lie in 0..7. For (2, 4), a = 13 % 8 = 5 and b = 127 % 8 = 7, so of the four tests
    // below only a % 3 == 1 || b % 3 == 1 passes (b % 3 is 1), and the cell gets just the curve
    // chain.
    const int32_t a = (s + i) % 8, b = (s * s + j + i) % 8;
    const float us = unit(s % 1234);
    const float w333 = in_double(3.33 * f.cw);
    if (a % 4 == 0) {
        set_gl_grey(us);
        push_matrix();
        translate_matrix_vec3(at);
        stand_up();
        object(p, 3, static_cast<int64_t>(k) + s, w333, 1.0f);
        pop_matrix();
    }
    if (s % 8 == 0) {
        push_matrix();
        translate_matrix_vec3(at);
        stand_up();
        object(p, 5, static_cast<int64_t>(k) + s, w333, 1.0f);
        pop_matrix();
    }
    // With a and b below 8, this holds only when a or b is exactly 3.
    if (a % 7 == 3 || b % 11 == 3) {
        const int32_t cc = s / 3 + s + a * b;
        const float g6 = us * 0.25f;
        push_matrix();
        translate_matrix_vec3(at);
        scale_matrix(5.0f, 5.0f, unit((b + s) % 1234) + 0.5f);
        switch (cc % 5) {
            case 0: set_gl_color(0.0f, 0.0f, 0.0f); break;
            case 1: set_gl_color(g6, 0.0f, 0.0f); break;
            case 2: set_gl_color(0.0f, 0.0f, g6); break;
            case 3: set_gl_color(g6, g6, 0.0f); break;
            default: set_gl_grey(g6); break;
        }
        // This branch scales again on top of the 5, 5 above, so the branching list ends up 25
        // times as wide.
        if (cc % 13 == 0) {
            scale_matrix(5.0f, 5.0f, 3.0f);
            call(model_library.branching_list_ids[0][0][cc % 30]);
        } else if (cc % 2 == 0) {
            call(tube_list_short[0]);
        } else {
            scale_matrix(3.3f, 3.3f, 1.0f);
            set_gl_grey(g6);
            call(model_library.mirrored_object_lists[1][0][cc % library_group_objects]);
        }
        pop_matrix();
    }
    if (a % 3 == 1 || b % 3 == 1) {
        set_gl_grey(in_double(static_cast<double>(us) * 0.555));
        const float w = unit((a + s) % 1234) * 20.0f + 15.0f;
        push_matrix();
        translate_matrix_vec3(at);
        scale_matrix(w, w, unit((b + s) % 1234) + 0.5f);
        call(model_library.curve_chain_lists_b[s % 48][2]);
        pop_matrix();
    }
}

void choose_kind(Landscape* l, int32_t k, int32_t* textured_count) {
    LandscapeIsland& is = l->islands[k];
    const int32_t cells = l->island_cell_counts[k];
    // Islands are visited in rising number, so the cap of 60 textured islands goes to the first
    // that qualify.
    if (*textured_count < 60 && cells < island_size_limits[0] && unit(is.seed) < 0.75f) {
        is.textured = 1;
        ++*textured_count;
    }
    // Decoration is tested only after texturing, so an island is never both textured and
    // decorated.
    if (static_cast<double>(unit(k)) < 0.13333333 && !is.textured && cells < 12288) {
        is.decorated = 1;
        is.decoration_size = unit(k + 808) * 200.0f + 200.0f;
    }
}

}  // namespace

void choose_island_kinds(Landscape* l) {
    int32_t textured_count = 0;
    // Island 0 is skipped here and in build_island_lists, and both use the same size limit.
    for (int32_t k = 1; k < l->island_count; ++k)
        if (l->island_cell_counts[k] <= island_list_cell_limit) choose_kind(l, k, &textured_count);
}

void build_island_lists(Zone* z) {
    Landscape* l = z->landscape;
    const Frame f = landscape_frame(*l);
    const int32_t n = l->island_count;
    // Sized to at least one so the vectors stay valid when island_count is 0.
    std::vector<uint8_t> listed(static_cast<size_t>(std::max(n, 1)), 0);
    for (int32_t k = 1; k < n; ++k) listed[k] = l->island_cell_counts[k] <= island_list_cell_limit;
    // Must run before gathering, because which cells are kept and hashed depends on the textured
    // and decorated flags.
    choose_island_kinds(l);
    std::vector<std::vector<IslandCell>> cells(static_cast<size_t>(std::max(n, 1)));
#pragma omp parallel for schedule(dynamic)
    for (int32_t k = 1; k < n; ++k)
        if (listed[k]) cells[k] = gather_island_cells(*l, k);
    // The LOD loop is outer, so progress shows once per level of detail. All GL list compilation
    // runs on the calling thread.
    for (int32_t p = 0; p < landscape_lod_count; ++p) {
        show_model_progress(progress_island_lists);
        for (int32_t k = 1; k < n; ++k) {
            if (!listed[k]) continue;
            const LandscapeIsland& is = l->islands[k];
            // lists[p] holds the kind-specific decoration and lists_b[p] holds the shore pieces.
            // Both are built from the same gathered cells.
            compile_list(&l->islands[k].lists[p], [&] {
                for (const IslandCell& c : cells[k]) {
                    if (is.textured)
                        emit_textured_cell(*l, f, k, p, c);
                    else if (is.decorated)
                        emit_decorated_cell(*l, f, k, p, c);
                    else
                        emit_plain_cell(*l, f, k, p, c);
                }
            });
            compile_list(&l->islands[k].lists_b[p], [&] {
                for (const IslandCell& c : cells[k]) emit_shore_piece(*l, f, k, p, c);
            });
        }
    }
}
