// What the game frame draws, counted: the scripted flight of bench_game_frame over level LEVEL
// (0 unless given), fixed seed, and every EVERY-th of FRAMES counted frames (after the welcome
// banner) audited. An audited frame's two scene passes are replayed once more into an offscreen
// target of the frame's size, each drawing entry inside pipeline-statistics and occlusion
// queries: vertices and primitives submitted, primitives in and out of clipping (what lies in
// the view), fragments drawn (depth-tested against what the pass drew before it), and the
// main thread's time of the entry in a replay without queries. Entries are grouped by what they
// call (landscape tile lists by level of detail, edge copies, pattern and surface tiles, library
// objects and their point impostors, other lists, meshes, quads, array ops), and by the GL state
// they are drawn under (lighting, fog, texturing, smoothing, program). The landscape tiles are
// checked against the tile culling and level-of-detail rule (tiles drawn, tiles the rule would
// draw, levels off the rule, tiles wholly outside the view or drawing nothing), and entries that
// repeat one call under one matrix are counted, in a pass and across the two passes.
//
// With `untimed` the impostor bake keeps every point list and the impostor choice is timed on a
// sample of objects both with the choice's whole call counts and with the bake's hundredth.
//
//   xvfb-run -a -s "-noreset -screen 0 1280x1024x24" build/bench/bench_frame_audit [FRAMES [EVERY [LEVEL [untimed]]]]
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app_window.h"
#include "app/frame_state.h"
#include "app/start_up.h"
#include "bench/app_bench.h"
#include "bench/game_flight.h"
#include "game/game_frame.h"
#include "game/level_build.h"
#include "gl/gl_ext.h"
#include "gl/readback_target.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "hud/particle_pools.h"
#include "models/model_library.h"
#include "models/object_library.h"
#include "objects/craft_drawing.h"
#include "platform/platform.h"
#include "view/culling.h"
#include "scene/zone_pass.h"
#include "world/landscape.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int frame_width = 1280, frame_height = 720;

// What a list id is, looked up once per audited pass.
struct ListKind {
    std::string group;   // the line the entry is counted in
    int32_t zone = -1;   // zone slot of a landscape list
    int32_t level = -1;  // level of detail of a tile list
    int32_t tile = -1;
};

std::unordered_map<uint32_t, ListKind> list_kinds;

void add_kind(uint32_t id, const ListKind& kind) {
    if (id != 0 && !list_kinds.count(id)) list_kinds[id] = kind;
}

void map_lists() {
    list_kinds.clear();
    char name[64];
    for (int32_t k = 0; k < zone_count; ++k) {
        const Zone* z = world.zone_slots[k];
        if (!z || !z->landscape) continue;
        const Landscape& l = *z->landscape;
        for (int32_t lv = 0; lv < landscape_lod_count; ++lv)
            for (int32_t t = 0; t < landscape_tile_count; ++t) {
                std::snprintf(name, sizeof name, "tile list, level %d", lv);
                add_kind(l.tile_lists[lv][t], ListKind{name, k, lv, t});
            }
        for (int32_t v = 0; v < 2; ++v)
            for (int32_t t = 0; t < landscape_tile_count; ++t) {
                add_kind(l.tile_lists_b[v][t], ListKind{"pattern tile (sculptures)", k, -1, t});
                add_kind(l.tile_lists_d[v][t], ListKind{"surface tile (markers)", k, -1, t});
            }
        for (const LandscapeIsland& is : l.islands)
            for (int32_t lv = 0; lv < landscape_lod_count; ++lv) {
                add_kind(is.lists[lv], ListKind{"island list", k, lv, -1});
                add_kind(is.lists_b[lv], ListKind{"island list b", k, lv, -1});
            }
    }
    for (int32_t g = 0; g < library_groups; ++g)
        for (int32_t i = 0; i < library_group_objects; ++i) {
            const int32_t k = g * library_group_objects + i;
            add_kind(uint32_t(model_library.object_list_ids[g][i]), ListKind{"library object, full", -1, -1, -1});
            for (int32_t j = 0; j < 7; ++j) {
                std::snprintf(name, sizeof name, "library object, impostor %d", j);
                add_kind(uint32_t(model_library.impostor_list_ids[j][k]), ListKind{name, -1, j, -1});
            }
        }
}

// One drawing entry of an audited replay.
struct EntryCount {
    uint64_t counts[5] = {};  // vertices, primitives, clip in, clip out, fragments
    double seconds = 0.0;
    std::string state;
};

constexpr GLenum query_kinds[5] = {GL_VERTICES_SUBMITTED_ARB, GL_PRIMITIVES_SUBMITTED_ARB,
                                   GL_CLIPPING_INPUT_PRIMITIVES_ARB, GL_CLIPPING_OUTPUT_PRIMITIVES_ARB,
                                   GL_SAMPLES_PASSED};
const char* count_names[5] = {"vertices", "primitives", "clip in", "clip out", "fragments"};

QueryCalls queries;
std::vector<GLuint> query_pool;
std::vector<EntryCount> entry_counts;
bool with_queries = false;
int64_t entry_start = 0;

bool draws(uint8_t op) {
    switch (op) {
        case call_list:
        case draw_quad:
        case draw_textured_list:
        case stencil_pass:
        case draw_meshes_lit:
        case draw_meshes_lines:
        case draw_meshes_indexed:
        case draw_meshes_points:
        case draw_ambient_batches:
        case inline_array_op: return true;
        default: return false;
    }
}

std::string gl_state() {
    std::string s;
    const struct { GLenum cap; const char* name; } caps[] = {
        {GL_LIGHTING, "lighting"}, {GL_FOG, "fog"},           {GL_TEXTURE_2D, "texture"},
        {GL_POINT_SMOOTH, "point smooth"}, {GL_LINE_SMOOTH, "line smooth"}, {GL_BLEND, "blend"},
        {GL_ALPHA_TEST, "alpha test"}, {GL_LINE_STIPPLE, "stipple"},     {GL_NORMALIZE, "normalize"},
        {GL_COLOR_MATERIAL, "colour material"}, {GL_STENCIL_TEST, "stencil"}, {GL_DEPTH_TEST, "depth"},
        {GL_TEXTURE_GEN_S, "texgen"}};
    for (const auto& c : caps)
        if (glIsEnabled(c.cap)) {
            if (!s.empty()) s += ", ";
            s += c.name;
        }
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program) s += ", program";
    GLint lights = 0;
    for (int k = 0; k < 8; ++k) lights += glIsEnabled(GLenum(GL_LIGHT0 + k)) ? 1 : 0;
    if (lights && glIsEnabled(GL_LIGHTING)) s += ", " + std::to_string(lights) + " lights";
    GLfloat size = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    if (size != 1.0f) s += ", point size " + std::to_string(size);
    return s.empty() ? "none" : s;
}

void observe_entry(uint32_t index, const RenderOp& e, bool after) {
    if (!draws(e.op)) return;
    EntryCount& c = entry_counts[index];
    if (!with_queries) {
        if (!after) {
            glFinish();  // the entry's own time, not the rasteriser's wait of an earlier one
            entry_start = plat::perf_counter();
        } else {
            c.seconds = double(plat::perf_counter() - entry_start) / double(plat::perf_frequency());
        }
        return;
    }
    if (!after) {
        c.state = gl_state();
        for (int k = 0; k < 5; ++k) queries.begin(query_kinds[k], query_pool[5 * index + k]);
    } else {
        for (int k = 0; k < 5; ++k) queries.end(query_kinds[k]);
    }
}

struct Totals {
    uint64_t entries = 0;
    uint64_t counts[5] = {};
    double seconds = 0.0;
    void add(const EntryCount& c) {
        ++entries;
        for (int k = 0; k < 5; ++k) counts[k] += c.counts[k];
        seconds += c.seconds;
    }
};

// Totals over the audited frames.
std::map<std::string, Totals> by_group[3], by_state[3], outside_by_group[3];
Totals outside_totals[3];
Totals pass_totals[3];
int audited_frames = 0;
// Tile audit, summed over audited frames.
struct TileAudit {
    int drawn = 0, copies = 0, rule_visible = 0, drawn_off_rule = 0, missed = 0, level_off_rule = 0;
    int copy_level_off = 0, outside_view = 0, no_fragments = 0;
    uint64_t outside_vertices = 0, no_fragment_vertices = 0;
    int level_histogram[landscape_lod_count] = {};
} tiles;
uint64_t repeated_entries[3] = {}, repeated_vertices[3] = {}, cross_pass_repeats = 0, cross_pass_vertices = 0;
std::map<uint64_t, int> pass_1_calls;  // hash of (list, matrix) -> count, for the cross-pass check
uint32_t pass_1_length = 0;
uint64_t hidden_columns = 0, hidden_counts[5] = {}, column_pixel_differences = 0;

uint64_t call_hash(const RenderOp& e) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    };
    mix(&e.value, sizeof e.value);
    mix(e.matrix, sizeof e.matrix);
    return h;
}

ListKind kind_of(const RenderOp& e) {
    if (e.op == call_list) {
        auto it = list_kinds.find(uint32_t(e.value));
        return it != list_kinds.end() ? it->second : ListKind{"other list"};
    }
    switch (e.op) {
        case draw_quad: return {"quad"};
        case draw_textured_list: return {"textured list"};
        case stencil_pass: return {"stencil pass"};
        case draw_meshes_lit: return {"landscape meshes, lit"};
        case draw_meshes_lines: return {"landscape meshes, lines"};
        case draw_meshes_indexed: return {"landscape meshes, indexed lines"};
        case draw_meshes_points: return {"landscape meshes, points"};
        case draw_ambient_batches: return {"ambient particle batches"};
        case inline_array_op: return {"array op"};
        default: return {"other"};
    }
}

// The tile rule: in view by the sphere test, and its level by the distance beyond 1,600.
bool tile_rule(const Zone& z, int32_t t, int32_t* level) {
    const ZoneTileFrame f = zone_tile_frame(z.header.arena_rect);
    const int32_t i = t / landscape_tile_row, j = t % landscape_tile_row;
    const float p[3] = {z.header.origin[0] + tile_centre_x(f, i), z.header.origin[1] + tile_centre_y(f, j),
                        z.header.origin[2] + z.header.base_height};
    const float dx = eye_position.x - p[0], dy = eye_position.y - p[1], dz = eye_position.z - p[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz) - 1600.0f;
    if (!(d >= 0.0f)) d = 0.0f;
    *level = std::clamp(int32_t(d * 0.004f), 0, landscape_lod_count - 1);
    return world.culling_off || sphere_passes_planes(p, f.radius);
}

void audit_tiles(uint32_t n) {
    // Per zone: the first tile entry's matrix is the zone's frame; a tile entry under another
    // matrix is an edge copy, drawn at the level of the tile before it.
    std::map<int32_t, const float*> zone_frame;
    std::map<int32_t, std::vector<bool>> drawn;
    int32_t last_level = -1;
    for (uint32_t i = 0; i < n; ++i) {
        const RenderOp& e = render_queue[i];
        if (e.op != call_list) continue;
        const ListKind k = kind_of(e);
        if (k.level < 0 || k.tile < 0 || k.group.rfind("tile list", 0) != 0) continue;
        const EntryCount& c = entry_counts[i];
        if (!zone_frame.count(k.zone)) zone_frame[k.zone] = e.matrix;
        const bool copy = std::memcmp(zone_frame[k.zone], e.matrix, sizeof e.matrix) != 0;
        if (c.counts[3] == 0) {
            ++tiles.outside_view;
            tiles.outside_vertices += c.counts[0];
        }
        if (c.counts[4] == 0) {
            ++tiles.no_fragments;
            tiles.no_fragment_vertices += c.counts[0];
        }
        if (copy) {
            ++tiles.copies;
            if (k.level != last_level) ++tiles.copy_level_off;
            continue;
        }
        ++tiles.drawn;
        ++tiles.level_histogram[k.level];
        last_level = k.level;
        auto& d = drawn[k.zone];
        d.resize(landscape_tile_count);
        d[k.tile] = true;
        int32_t level = 0;
        const Zone& z = *world.zone_slots[k.zone];
        if (!tile_rule(z, k.tile, &level)) ++tiles.drawn_off_rule;
        if (level != k.level) ++tiles.level_off_rule;
    }
    for (auto& [zone, d] : drawn) {
        const Zone& z = *world.zone_slots[zone];
        for (int32_t t = 0; t < landscape_tile_count; ++t) {
            int32_t level = 0;
            if (!tile_rule(z, t, &level)) continue;
            ++tiles.rule_visible;
            if (!d[t]) ++tiles.missed;
        }
    }
}

ReadbackTarget audit_target;

void audit_pass(int32_t pass) {
    const uint32_t n = queue_length.load();
    if (pass == 1) map_lists();
    entry_counts.assign(n, EntryCount{});
    if (query_pool.size() < 5 * size_t(n)) {
        const size_t old = query_pool.size();
        query_pool.resize(5 * size_t(n));
        queries.gen(GLsizei(query_pool.size() - old), query_pool.data() + old);
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (int run = 0; run < 2; ++run) {
        with_queries = run == 1;
        bind_readback_target(audit_target);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const uint8_t mode = deferred_draw_mode;
        deferred_draw_mode = 1;  // the ops replay as the pass did
        replay_recorded_queue(nullptr, nullptr, observe_entry);
        deferred_draw_mode = mode;
        glFinish();
        unbind_readback_target();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!draws(render_queue[i].op)) continue;
        EntryCount& c = entry_counts[i];
        for (int k = 0; k < 5; ++k) {
            GLuint64 v = 0;
            queries.result(query_pool[5 * i + k], GL_QUERY_RESULT, &v);
            c.counts[k] = v;
        }
        const ListKind k = kind_of(render_queue[i]);
        by_group[pass][k.group].add(c);
        by_state[pass][c.state].add(c);
        pass_totals[pass].add(c);
        if (c.counts[3] == 0) {  // nothing of it left after clipping: wholly outside the view
            outside_by_group[pass][k.group].add(c);
            outside_totals[pass].add(c);
        }
    }
    // Repeats: one list under one matrix more than once in the pass, and pass 2 calls that
    // pass 1 made.
    std::map<uint64_t, int> seen;
    for (uint32_t i = 0; i < n; ++i) {
        const RenderOp& e = render_queue[i];
        if (e.op != call_list) continue;
        const uint64_t h = call_hash(e);
        if (seen[h]++ > 0) {
            ++repeated_entries[pass];
            repeated_vertices[pass] += entry_counts[i].counts[0];
        }
        if (pass == 2 && pass_1_calls.count(h)) {
            ++cross_pass_repeats;
            cross_pass_vertices += entry_counts[i].counts[0];
        }
    }
    if (pass == 2) {
        // The pass replayed whole and without the hidden columns' entries: the two final
        // pictures must be the same.
        std::vector<uint8_t> left_out(n, 0);
        for (int32_t s = 0; s < hidden_column_log.count; ++s)
            for (uint32_t i = hidden_column_log.spans[s][0]; i < hidden_column_log.spans[s][1] && i < n; ++i)
                left_out[i] = 1;
        std::vector<uint8_t> pictures[2];
        for (int run = 0; run < 2; ++run) {
            bind_readback_target(audit_target);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            const uint8_t mode = deferred_draw_mode;
            deferred_draw_mode = 1;
            replay_recorded_queue(run == 0 ? nullptr : left_out.data(), nullptr);
            deferred_draw_mode = mode;
            pictures[run].resize(size_t(frame_width) * frame_height * 4);
            glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, pictures[run].data());
            unbind_readback_target();
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        int32_t differing = 0;
        for (size_t p = 0; p < pictures[0].size(); p += 4)
            if (std::memcmp(&pictures[0][p], &pictures[1][p], 4) != 0) ++differing;
        column_pixel_differences += differing;
        std::printf("  pass 2 without its %d hidden columns: %d pixels differ\n", hidden_column_log.count, differing);
        // The craft columns that the craft drawer leaves out as wholly outside the view,
        // recorded here all the same: what they would draw.
        for (int32_t s = 0; s < hidden_column_log.count; ++s) {
            ++hidden_columns;
            for (uint32_t i = hidden_column_log.spans[s][0]; i < hidden_column_log.spans[s][1] && i < n; ++i) {
                if (!draws(render_queue[i].op)) continue;
                for (int k = 0; k < 5; ++k) hidden_counts[k] += entry_counts[i].counts[k];
                const EntryCount& c = entry_counts[i];
                if (c.counts[3] || c.counts[4])
                    std::printf("  hidden column entry %u (%s, %s): %llu clip in, %llu out, %llu fragments\n", i,
                                kind_of(render_queue[i]).group.c_str(), c.state.c_str(),
                                (unsigned long long)c.counts[2], (unsigned long long)c.counts[3],
                                (unsigned long long)c.counts[4]);
            }
        }
    }
    if (pass == 1) {
        pass_1_length = n;
        pass_1_calls = seen;
        audit_tiles(n);
    }
}

bool audit_this_frame = false;

void on_step(int32_t step) {
    if (!audit_this_frame) return;
    if (step == frame_step_overlay) hidden_column_log.count = 0;
    if (step == frame_step_pass_1) audit_pass(1);
    if (step == frame_step_pass_2) audit_pass(2);
}

void print_table(const char* title, std::map<std::string, Totals>& table, const Totals& whole) {
    std::printf("%s (per audited frame)\n", title);
    std::printf("  %-44s %8s %10s %10s %10s %10s %10s %9s\n", "", "entries", count_names[0], count_names[1],
                count_names[2], count_names[3], count_names[4], "ms");
    std::vector<std::pair<std::string, Totals>> rows(table.begin(), table.end());
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.second.counts[0] > b.second.counts[0]; });
    const double f = audited_frames;
    auto line = [&](const std::string& name, const Totals& t) {
        std::printf("  %-44.44s %8.0f %10.0f %10.0f %10.0f %10.0f %10.0f %9.2f\n", name.c_str(), t.entries / f,
                    t.counts[0] / f, t.counts[1] / f, t.counts[2] / f, t.counts[3] / f, t.counts[4] / f,
                    1e3 * t.seconds / f);
    };
    for (const auto& [name, t] : rows) line(name, t);
    line("all", whole);
}

void print_impostor_table() {
    int full[7] = {};
    for (int32_t j = 0; j < 7; ++j)
        for (int32_t g = 0; g < library_groups; ++g)
            for (int32_t i = 0; i < library_group_objects; ++i)
                if (model_library.impostor_list_ids[j][g * library_group_objects + i] ==
                    model_library.object_list_ids[g][i])
                    ++full[j];
    std::printf("impostor slots holding the full list, by level 0..6 of %d objects:", library_groups * library_group_objects);
    for (int j = 0; j < 7; ++j) std::printf(" %d", full[j]);
    std::printf("\n");
}

double seconds_of_calls(int32_t list_id, int32_t calls) {
    glFinish();
    const int64_t t0 = plat::perf_counter();
    for (int32_t n = 0; n < calls; ++n) glCallList(GLuint(list_id));
    glFinish();
    return double(plat::perf_counter() - t0) / double(plat::perf_frequency());
}

// The impostor choice timed two ways on every 10th object, under the bake's ortho view: with the
// whole counts of the choice (500 calls of the full list against 100 of each level) and with
// the bake's hundredth of them (5 against 1). Counts the levels that would take the full list.
void compare_impostor_timing() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-64.0, 64.0, -64.0, 64.0, 0.0, 15000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    int whole[7] = {}, hundredth[7] = {}, sampled = 0;
    for (int32_t k = 0; k < library_groups * library_group_objects; k += 10) {
        const int32_t full = model_library.object_list_ids[k / library_group_objects][k % library_group_objects];
        double counts[2][8];
        const int32_t calls[2][2] = {{500, 100}, {5, 1}};
        for (int way = 0; way < 2; ++way) {
            counts[way][7] = seconds_of_calls(full, calls[way][0]);
            for (int32_t j = 0; j < 7; ++j) counts[way][j] = seconds_of_calls(model_library.impostor_list_ids[j][k], calls[way][1]);
            for (int32_t m = 0; m < 6; ++m) counts[way][m + 1] = std::min(counts[way][m + 1], counts[way][m]);
            for (int32_t j = 0; j < 7; ++j)
                if (counts[way][7] < counts[way][j]) ++(way == 0 ? whole : hundredth)[j];
        }
        ++sampled;
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    std::printf("impostor levels 0..6 that take the full list, of %d sampled objects: timed 500 : 100 calls", sampled);
    for (int j = 0; j < 7; ++j) std::printf(" %d", whole[j]);
    std::printf("; timed 5 : 1 calls");
    for (int j = 0; j < 7; ++j) std::printf(" %d", hundredth[j]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int level_number = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    // `untimed`: every impostor level keeps its point list, and the choice is timed both ways.
    const bool untimed = argc > 4 && std::strcmp(argv[4], "untimed") == 0;
    if (untimed) model_library_bake_timed = false;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    static AppWindow app;
    if (!open_bench_program("quelb frame audit", &app, frame_width, frame_height)) return 1;
    seed_random_tables(1);
    level_build_hooks.fade_decks = nullptr;
    if (!queries.load()) {
        std::fprintf(stderr, "the renderer has no pipeline-statistics queries\n");
        return 1;
    }
    app.run_frame(app.hwnd);  // the first frame: the object library, then the title
    if (!create_readback_target(&audit_target, frame_width, frame_height)) return 1;
    print_impostor_table();
    if (untimed) compare_impostor_timing();
    level = level_number;
    set_frame_phase(FramePhase::game);
    build_level(&world);
    frame_key_reader = scripted_keys;
    app_focus_forced = true;
    game_frame_step_probe = on_step;
    hidden_column_log.record_hidden = true;
    for (int i = 0; i < int(banner_frames) + frames; ++i) {
        script_frame = uint32_t(i);
        const int counted = i - int(banner_frames);
        audit_this_frame = counted >= 0 && counted % every == 0;
        app.run_frame(app.hwnd);
        if (frame_phase() != FramePhase::game) break;
        if (audit_this_frame) {
            ++audited_frames;
            std::printf("audited frame %d (counted %d): eye (%.0f, %.0f, %.0f), %u entries in pass 1\n", i + 1,
                        counted, eye_position.x, eye_position.y, eye_position.z, pass_1_length);
        }
    }
    if (audited_frames == 0) return 1;
    const double f = audited_frames;
    for (int p = 1; p <= 2; ++p) {
        char title[64];
        std::snprintf(title, sizeof title, "pass %d by what is drawn", p);
        print_table(title, by_group[p], pass_totals[p]);
        std::snprintf(title, sizeof title, "pass %d by GL state", p);
        print_table(title, by_state[p], pass_totals[p]);
        std::snprintf(title, sizeof title, "pass %d entries wholly outside the view", p);
        print_table(title, outside_by_group[p], outside_totals[p]);
        std::printf("pass %d: %.1f list calls a frame repeat one list under one matrix (%.0f vertices)\n", p,
                    repeated_entries[p] / f, repeated_vertices[p] / f);
    }
    std::printf("pass 2 calls made in pass 1 too (one list, one matrix): %.1f a frame, %.0f vertices\n",
                cross_pass_repeats / f, cross_pass_vertices / f);
    std::printf("craft columns left out as outside the view: %.1f a frame; recorded all the same they submit %.0f "
                "vertices, %.0f primitives reach clipping, %.0f leave it, %.0f fragments\n",
                hidden_columns / f, hidden_counts[0] / f, hidden_counts[2] / f, hidden_counts[3] / f,
                hidden_counts[4] / f);
    std::printf("pixels that differ when the hidden columns are left out of pass 2: %llu over %d frames\n",
                (unsigned long long)column_pixel_differences, audited_frames);
    std::printf("landscape tiles a frame: drawn %.1f, edge copies %.1f; the rule's tiles in view %.1f, drawn "
                "outside the rule %.1f, in view but not drawn %.1f, level off the rule %.1f, copies off their "
                "tile's level %.1f\n",
                tiles.drawn / f, tiles.copies / f, tiles.rule_visible / f, tiles.drawn_off_rule / f, tiles.missed / f,
                tiles.level_off_rule / f, tiles.copy_level_off / f);
    std::printf("tile entries wholly outside the view %.1f (%.0f vertices), drawing no fragment %.1f (%.0f vertices)\n",
                tiles.outside_view / f, tiles.outside_vertices / f, tiles.no_fragments / f,
                tiles.no_fragment_vertices / f);
    std::printf("tiles drawn by level:");
    for (int lv = 0; lv < landscape_lod_count; ++lv) std::printf(" %.1f", tiles.level_histogram[lv] / f);
    std::printf("\n");
    return 0;
}
